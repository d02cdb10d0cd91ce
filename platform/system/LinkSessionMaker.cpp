/*
 * Sends a request for a session to the installed maker, or to Link's own when none is.
 */
#include "platform/system/LinkSession.h"

#include <atomic>

namespace {
std::atomic<LinkSessionMaker> g_maker{nullptr};
} // namespace

LinkSessionMaker SetLinkSessionMaker(LinkSessionMaker maker) {
    return g_maker.exchange(maker);
}

std::unique_ptr<ILinkSession> MakeLinkSession(double dTempo) {
    // Loaded once, so that the pointer tested is the one called.
    const LinkSessionMaker maker = g_maker.load();
    return maker ? maker(dTempo) : MakeNetworkLinkSession(dTempo);
}

bool LinkSessionsAvailable() {
    return g_maker.load() != nullptr || NetworkLinkSessionsBuilt();
}
