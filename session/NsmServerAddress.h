// The session server's address, as NSM_URL gives it ("osc.udp://HOST:PORT/"), and whether a
// message came from it. The server takes its clients' messages by the address they come from, and
// a client obeys only its server's: anything else on this machine can send to the client's port,
// and an open from a stranger would have the program keep its work where the stranger says.
//
// Any thread once made; made on the user-interface thread (it resolves the host).
#pragma once

#include <optional>
#include <string>
#include <vector>

class CNsmServerAddress {
public:
    // Nothing when the URL is no OSC address over UDP whose host can be resolved; why says so.
    static std::optional<CNsmServerAddress> FromUrl(const std::string& url, std::string& why);

    const std::string& Url() const { return m_url; }
    // Whether a message whose source is host (numeric, as the socket gives it) and port came
    // from the server. Any loopback address stands for another when the server's host is one:
    // a message to this machine's name may come back from 127.0.0.1.
    bool IsServer(const std::string& host, const std::string& port) const;

private:
    CNsmServerAddress(std::string url, std::string port, std::vector<std::string> hosts);

    std::string m_url;
    std::string m_port;
    std::vector<std::string> m_hosts; // the host's addresses, numeric
};
