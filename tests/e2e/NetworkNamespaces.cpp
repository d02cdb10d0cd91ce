#include "e2e/NetworkNamespaces.h"

#include "e2e/PeerProgram.h"

#include <unistd.h>

namespace {
// Link-local addresses, one to each end, in namespaces that hold nothing else.
constexpr const char* kAddresses[2] = {"169.254.39.1/24", "169.254.39.2/24"};
constexpr const char* kMulticast = "224.0.0.0/4";
} // namespace

CNetworkNamespaces::CNetworkNamespaces() {
    if (geteuid() != 0) {
        m_why = "network namespaces need root";
        return;
    }
    const std::string stem = "vx" + std::to_string(getpid());
    for (int i = 0; i < 2; ++i) {
        m_names[i] = stem + (i == 0 ? "a" : "b");
        m_bMade[i] = Ip({"netns", "add", m_names[i]});
        if (!m_bMade[i])
            return;
    }
    // The pair is made in the first namespace's place and its second end moved to the other.
    const std::string ends[2] = {m_names[0] + "0", m_names[1] + "0"};
    if (!Ip({"link", "add", ends[0], "type", "veth", "peer", "name", ends[1]}))
        return;
    for (int i = 0; i < 2; ++i) {
        const std::string& ns = m_names[i];
        if (!Ip({"link", "set", ends[i], "netns", ns}) ||
            !Ip({"-n", ns, "addr", "add", kAddresses[i], "dev", ends[i]}) ||
            !Ip({"-n", ns, "link", "set", "lo", "up"}) ||
            !Ip({"-n", ns, "link", "set", ends[i], "up"}) ||
            !Ip({"-n", ns, "route", "add", kMulticast, "dev", ends[i]}))
            return;
    }
    m_bReady = true;
}

CNetworkNamespaces::~CNetworkNamespaces() {
    // The pair goes with the namespaces that hold its ends.
    for (int i = 0; i < 2; ++i)
        if (m_bMade[i])
            CPeerProgram::Run({"ip", "netns", "delete", m_names[i]});
}

std::vector<std::string> CNetworkNamespaces::Prefix(int nWhich) const {
    return {"ip", "netns", "exec", m_names[nWhich]};
}

bool CNetworkNamespaces::Ip(std::vector<std::string> args) {
    args.insert(args.begin(), "ip");
    std::string said;
    for (const std::string& arg : args)
        said += arg + " ";
    if (CPeerProgram::Run(std::move(args)) == 0)
        return true;
    m_why = "failed: " + said;
    return false;
}
