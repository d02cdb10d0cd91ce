// No test program joins a Link session on the network it runs on: every test program links this,
// and from its start the sessions the program makes are sessions driven by hand
// (CManualLinkSession), which send nothing anywhere. The end-to-end test with LinkHut runs the
// program's own session in a network namespace of its own, in a program that does not link this.
#include "platform/system/LinkSession.h"
#include "support/system/ManualLinkSession.h"

namespace {

std::unique_ptr<ILinkSession> MakeManualSession(double dTempo) {
    return std::make_unique<CManualLinkSession>(dTempo);
}

const LinkSessionMaker g_previous = SetLinkSessionMaker(MakeManualSession);

} // namespace
