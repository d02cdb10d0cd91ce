#include "ui/SequencerApp.h"

#include "ui/MainWnd.h"

#include <QApplication>

void PrepareQtApplication() {
    if (!QCoreApplication::instance())
        QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
            Qt::HighDpiScaleFactorRoundingPolicy::Round);
}

QApplication* EnsureQtApplication() {
    if (auto* pApp = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return pApp;
    PrepareQtApplication();
    // QApplication keeps references to argc and argv for its whole life.
    static int s_nArgc = 1;
    static char s_szName[] = "vortiplex";
    static char* s_apArgv[] = {s_szName, nullptr};
    return new QApplication(s_nArgc, s_apArgv);
}

CSequencerApp::CSequencerApp() = default;

// The event loop ended with the window still there (a signal during a modal dialog): it ends
// now, as the close box would end it.
CSequencerApp::~CSequencerApp() = default;

void CSequencerApp::JoinSession(const char* pszNsmUrl, const std::string& strExecutable) {
    if (pszNsmUrl && *pszNsmUrl)
        m_pSession = CSessionHost::Join(pszNsmUrl, strExecutable);
}

bool CSequencerApp::InitInstance() {
    m_pMainWnd = m_pSession ? std::make_unique<CMainWnd>(m_pSession->Folder())
                            : std::make_unique<CMainWnd>();
    if (m_pSession)
        m_pSession->Attach(*m_pMainWnd);
    if (!m_pMainWnd->CreateMainFrame(!m_pSession || m_pSession->ShowsWindowAtStart())) {
        // Without its window the program has nothing to show: end cleanly.
        m_pMainWnd.reset();
        return false;
    }
    m_pEndSignals = std::make_unique<CEndSignals>([this] {
        if (m_pMainWnd)
            m_pMainWnd->EndOnSignal();
    });
    // The work a crash left comes first; a song asked for then replaces it only as Open would. A
    // window the session keeps hidden shows for the question.
    if (m_pSession && m_pMainWnd->HasWorkToRecover())
        m_pSession->ShowGui(true);
    m_pMainWnd->OfferRecovery();
    if (!m_strStartSong.empty() && m_pMainWnd->AskToSaveChanges())
        m_pMainWnd->OpenSong(m_strStartSong);
    return true;
}
