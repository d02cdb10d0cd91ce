// Two network namespaces of the test's own joined by a pair of virtual Ethernet ends (a veth
// pair), each with its loopback up and a route for multicast on its end: two machines on a
// network that nothing else is on, for programs that find each other by multicast (Link's
// discovery). Nothing sent in them leaves the machine. Made with `ip` (package iproute2), which
// needs root; removed when the object goes. The names carry the process's id, so that test runs
// of other checkouts on the machine never meet them.
//
// Threads: one test thread.
#pragma once

#include <string>
#include <vector>

class CNetworkNamespaces {
public:
    CNetworkNamespaces();
    ~CNetworkNamespaces();
    CNetworkNamespaces(const CNetworkNamespaces&) = delete;
    CNetworkNamespaces& operator=(const CNetworkNamespaces&) = delete;

    // False when they could not be made; Why() says what failed.
    bool IsReady() const { return m_bReady; }
    const std::string& Why() const { return m_why; }
    // The words that run a program in the first (0) or the second (1): `ip netns exec NAME`.
    std::vector<std::string> Prefix(int nWhich) const;

private:
    bool Ip(std::vector<std::string> args);

    std::string m_names[2];
    bool m_bMade[2] = {false, false};
    bool m_bReady = false;
    std::string m_why;
};
