/*
 * Turns the session server's URL into a port and a list of numeric host addresses, against which
 * the source of each message is then judged. FromUrl resolves the host once; IsServer afterwards
 * only compares strings, so it does no lookup and changes nothing. Hosts on both sides pass
 * through Plain, so one address has one spelling.
 */
#include "session/NsmServerAddress.h"

#include <lo/lo.h>

#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>

namespace {

constexpr std::string_view kUdpScheme = "osc.udp://";
// An IPv4 address as an IPv6 socket gives it.
constexpr std::string_view kMappedPrefix = "::ffff:";
constexpr std::string_view kLoopback4 = "127.";
constexpr std::string_view kLoopback6 = "::1";

std::string Plain(std::string_view host) {
    if (host.starts_with(kMappedPrefix))
        host.remove_prefix(kMappedPrefix.size());
    return std::string(host);
}

bool IsLoopback(const std::string& host) {
    return host.starts_with(kLoopback4) || host == kLoopback6;
}

struct SResolved {
    std::vector<std::string> hosts; // numeric
    std::string port;               // numeric, as a socket gives a source's
};

// The host's addresses; none when it does not resolve.
SResolved Resolve(const std::string& host, const std::string& port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Naming one socket type keeps getaddrinfo from listing the same address once for each type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* pFirst = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &pFirst) != 0)
        return {};
    SResolved resolved;
    for (const addrinfo* p = pFirst; p; p = p->ai_next) {
        char szHost[NI_MAXHOST];
        char szPort[NI_MAXSERV];
        if (getnameinfo(p->ai_addr, p->ai_addrlen, szHost, sizeof szHost, szPort, sizeof szPort,
                        NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
            resolved.hosts.push_back(Plain(szHost));
            resolved.port = szPort;
        }
    }
    freeaddrinfo(pFirst);
    return resolved;
}

} // namespace

std::optional<CNsmServerAddress> CNsmServerAddress::FromUrl(const std::string& url,
                                                            std::string& why) {
    // Checked before liblo sees it, which would print its own complaint about another scheme.
    if (!url.starts_with(kUdpScheme)) {
        why = "NSM_URL is not an OSC address over UDP (osc.udp://HOST:PORT/)";
        return std::nullopt;
    }
    // Holds the liblo address until the function returns: pszHost and pszPort point into it and
    // are still read below.
    const std::unique_ptr<std::remove_pointer_t<lo_address>, decltype(&lo_address_free)> pAddress(
        lo_address_new_from_url(url.c_str()), &lo_address_free);
    const char* pszHost = pAddress ? lo_address_get_hostname(pAddress.get()) : nullptr;
    const char* pszPort = pAddress ? lo_address_get_port(pAddress.get()) : nullptr;
    if (!pszHost || !*pszHost || !pszPort || !*pszPort) {
        why = "NSM_URL names no host and port";
        return std::nullopt;
    }
    SResolved resolved = Resolve(pszHost, pszPort);
    if (resolved.hosts.empty()) {
        why = std::string("the host of NSM_URL, ") + pszHost + ", cannot be found";
        return std::nullopt;
    }
    return CNsmServerAddress(url, std::move(resolved.port), std::move(resolved.hosts));
}

CNsmServerAddress::CNsmServerAddress(std::string url, std::string port,
                                     std::vector<std::string> hosts)
    : m_url(std::move(url)), m_port(std::move(port)), m_hosts(std::move(hosts)) {}

bool CNsmServerAddress::IsServer(const std::string& host, const std::string& port) const {
    // The port must match even between loopback addresses, or any local program would pass for the
    // server.
    if (port != m_port)
        return false;
    const std::string plain = Plain(host);
    if (std::find(m_hosts.begin(), m_hosts.end(), plain) != m_hosts.end())
        return true;
    return IsLoopback(plain) && std::any_of(m_hosts.begin(), m_hosts.end(), IsLoopback);
}
