// A build without Ableton Link (VX_LINK off): there is no session to join.
#include "platform/system/LinkSession.h"

std::unique_ptr<ILinkSession> MakeNetworkLinkSession(double) {
    return nullptr;
}

bool NetworkLinkSessionsBuilt() {
    return false;
}
