#include "ui/DisplayGuard.h"

#include "ui/CommandLine.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

struct HeldMessage {
    QtMsgType type;
    const char* pszCategory; // the logging category's name, which lives as long as the program
    QString text;
};

std::mutex g_heldMutex;
std::vector<HeldMessage> g_held;

// The toolkit ends the program with a fatal message when no platform it can use (a display)
// answers: that is the one fatal message its start gives.
void HoldOrEnd(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", CCommandLine::NoDisplayMessage());
        std::_Exit(CCommandLine::kCannotStart);
    }
    std::lock_guard lock(g_heldMutex);
    g_held.push_back({type, context.category, text});
}

} // namespace

CDisplayGuard::CDisplayGuard() : m_pfnPrevious(qInstallMessageHandler(HoldOrEnd)) {}

CDisplayGuard::~CDisplayGuard() {
    qInstallMessageHandler(m_pfnPrevious);
    std::vector<HeldMessage> held;
    {
        std::lock_guard lock(g_heldMutex);
        held.swap(g_held);
    }
    for (const HeldMessage& message : held)
        m_pfnPrevious(message.type, QMessageLogContext(nullptr, 0, nullptr, message.pszCategory),
                      message.text);
}
