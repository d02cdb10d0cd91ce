#include "ui/MainWnd.h"

#include "skin/SkinBitmap.h"
#include "skin/SkinPainter.h"
#include "ui/FileDropTarget.h"
#include "ui/HelpViewer.h"
#include "ui/MainWndAccessible.h"
#include "ui/OneShotDlg.h"
#include "ui/StringTable.h"
#include "ui/UiThreadWakeNotifier.h"

#include <QAbstractEventDispatcher>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QIcon>
#include <QMouseEvent>
#include <QStyle>
#include <QWindow>

namespace {

// Layout of the client area, in pixels; cxv and cyh are the scroll bars' widths from the style.
constexpr int kGridLeft = 33;
constexpr int kGridTop = 98;
constexpr int kGridRight = 503;  // the right edge of the vertical scroll bar
constexpr int kGridBottom = 305; // the bottom edge of the horizontal scroll bar
constexpr const char* kIcon = ":/icon/128";

} // namespace

CMainWnd::CMainWnd(const std::string& strAutosaveFolder)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_pMainScreen(std::make_unique<CSkinBitmap>("MainScreen")),
      m_pPressedScreen(std::make_unique<CSkinBitmap>("PressedScreen")),
      m_pKeyboard(std::make_unique<CSkinBitmap>("Keyboard")), m_autosave(strAutosaveFolder) {
    EnsureUiThreadWakeNotifier();
    InstallPanelAccessibility();
    setWindowTitle(QString::fromLatin1(kMainTitle));
    setWindowIcon(QIcon(QString::fromLatin1(kIcon)));
    setFixedSize(kScreenWidth, kScreenHeight);
    // The skins cover every pixel the children do not: nothing is erased first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Tab reaches the panel's hot-spots; a click anywhere on the panel leaves the focus where it
    // is.
    setFocusPolicy(Qt::TabFocus);
    SetHotSpots();
    LayOut();
    ConnectScrollBars();
    ConnectTimers();
    // The cursor follows the current loop while it plays, as the main loop or a layer.
    m_wndNotes.SetShownLoop(
        [this] { return &CurrentView(); },
        [this]() -> const CLoop* {
            return m_sequencer.PlayOf(m_sequencer.Bank().CurrentIndex()).IsSounding()
                       ? &m_sequencer.CurrentLoop()
                       : m_sequencer.PlayingLoop();
        });
    m_wndNotes.SetMarks([this] { return ShownLoopMarks(); });
    m_wndNotes.SetHistory(&m_history);
    m_wndNotes.m_nNewVelocity =
        CNoteWindow::kVelocityStep * m_nVelocityButton + CNoteWindow::kVelocityStep;
    m_wndNotes.setFocus();

    // The loops were made with the sequencer; the first one shows now that there are windows.
    CurrentView().UpdateScrollBars();
    m_autosaveTimer.start(kAutosaveMs);
    AcceptDroppedFiles();
    // Once every event of a round is handled, whichever of them changed the song.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     this, [this] { ShowSavedState(); });
}

CMainWnd::~CMainWnd() {
    // Destroyed without being closed (a signal during a dialog, a test): it ends properly first,
    // so playback stops and the settings are kept.
    OnDestroy();
}

void CMainWnd::SetHotSpots() {
    for (int i = 0; i < kHotSpotCount; ++i)
        m_rcHot[i] = EdgeRect(kHotSpotRects[i]);
}

void CMainWnd::LayOut() {
    const int cxv = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int cyh = cxv;
    m_wndVScroll.setObjectName(QString::number(kVScrollId));
    m_wndHScroll.setObjectName(QString::number(kHScrollId));
    m_wndVScroll.setAccessibleName(QStringLiteral("Notes shown"));
    m_wndHScroll.setAccessibleName(QStringLiteral("Steps shown"));
    m_wndVScroll.setFocusPolicy(Qt::NoFocus);
    m_wndHScroll.setFocusPolicy(Qt::NoFocus);
    m_wndVScroll.setGeometry(kGridRight - cxv, kGridTop, cxv, kGridBottom + 1 - cyh - kGridTop);
    m_wndHScroll.setGeometry(kGridLeft, kGridBottom - cyh, kGridRight - cxv - kGridLeft, cyh);
    // The note editor reaches one pixel into each scroll bar.
    m_wndNotes.setGeometry(kGridLeft, kGridTop, kGridRight + 1 - cxv - kGridLeft,
                           kGridBottom + 1 - cyh - kGridTop);
}

// The window first, so that what is said at start (a device refused, the welcome) comes over it.
bool CMainWnd::CreateMainFrame(bool bShow) {
    if (bShow) {
        show();
        if (!isVisible())
            return false;
        WaitUntilPlaced();
    }
    ReadSettings();
    // What was read is no change of the user's.
    m_nSavedRevision = m_sequencer.LastChange();
    if (m_pSession)
        StartInSession();
    if (bShow) {
        COneShotDlg welcome(static_cast<int>(kWelcomeTextId), this);
        welcome.DoModal();
    }
    return true;
}

// A box centred over the window needs the window where the window manager puts it: a moment for
// the window to be mapped, no longer.
void CMainWnd::WaitUntilPlaced() {
    constexpr int kMaxWaitMs = 500;
    QElapsedTimer waited;
    waited.start();
    while (windowHandle() && !windowHandle()->isExposed() && waited.elapsed() < kMaxWaitMs)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, kMaxWaitMs);
}

void CMainWnd::closeEvent(QCloseEvent* pEvent) {
    if (!m_bEndingOnSignal && HidesOnClose()) {
        pEvent->ignore();
        HideInSession();
        return;
    }
    if (!m_bEndingOnSignal && !AskToSaveChanges()) {
        pEvent->ignore();
        return;
    }
    OnDestroy();
    pEvent->accept();
}

void CMainWnd::OnDestroy() {
    if (m_bEnded)
        return;
    m_bEnded = true;
    // Nothing plays or is heard once the window is gone; the choices of device stay for the
    // settings.
    m_sequencer.Close();
    CloseHelp();
    m_repeatTimer.stop();
    m_followedTempoTimer.stop();
    m_autosaveTimer.stop();
    m_autosaveRetryTimer.stop();
    m_autosaveNewsTimer.stop();
    m_autosaveNotice.Hide();
    m_onItsWayTimer.stop();
    SetOnItsWayShown(false);
    // A window that never read the settings (never shown) has none of the user's to keep.
    if (m_bSettingsRead)
        WriteSettings();
    // Unsaved changes outlive only an end the user did not choose (a signal); a close the user
    // chose has asked about them.
    if (!(m_bEndingOnSignal && IsModified()))
        m_autosave.Remove();
}

void CMainWnd::InvalidateAll() {
    // A repaint of everything shows the settings button as it rests, and the note grid without
    // the play cursor until the next position comes.
    m_bActivityShown = false;
    CurrentView().RepaintAll();
    update();
}

void CMainWnd::ShowCurrentLoop() {
    CurrentView().UpdateScrollBars();
    InvalidateAll();
    TellAccessibleValues();
}

void CMainWnd::mousePressEvent(QMouseEvent* pEvent) {
    if (pEvent->button() == Qt::LeftButton)
        OnLButtonDown(pEvent->position().toPoint());
}

void CMainWnd::mouseMoveEvent(QMouseEvent* pEvent) {
    OnMouseMove(pEvent->position().toPoint());
}

void CMainWnd::mouseReleaseEvent(QMouseEvent* pEvent) {
    if (pEvent->button() == Qt::LeftButton)
        OnLButtonUp(pEvent->position().toPoint(), pEvent->modifiers());
}

// A window that is no longer the active one gets no more pointer input: a press under way ends
// there, as when another program takes the pointer.
void CMainWnd::changeEvent(QEvent* pEvent) {
    if (pEvent->type() == QEvent::ActivationChange && !isActiveWindow())
        OnCaptureChanged();
    QWidget::changeEvent(pEvent);
}
