// Recording from the instrument, as the window shows it: Ctrl+R and the context menu arm and
// disarm it, the menu chooses the take mode, and a mark in the grille beside the play button says
// at a glance what recording does: a ring while armed, a ring with a dot while counting in, a
// disc while it records; none while it is off. A screen reader finds the mark by a name that says
// the same. The engine tells the window of each change (EngineEvent::RecordState) and of the
// takes it wrote into a loop's cells (EngineEvent::TakeWritten), which the note window shows.
#include "ui/MainWnd.h"

#include "skin/SkinBitmap.h"
#include "skin/SkinPainter.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include <array>

namespace {

// In the grille right of the play button (pixels, right and bottom exclusive).
constexpr SkinRect kRecordMarkRect{364, 68, 382, 86};
// The ring's width, and the dot of a count-in inside it.
constexpr int kRingWidth = 3;
constexpr int kCountInDotInset = 6;

struct TakeModeItem {
    TakeMode mode;
    const char* pszName;
};
constexpr std::array<TakeModeItem, 3> kTakeModes{{{TakeMode::Merge, "&Merge"},
                                                  {TakeMode::Replace, "&Replace"},
                                                  {TakeMode::OnePass, "&One pass"}}};
constexpr const char* kTakeModeMenu = "Ta&ke mode";

} // namespace

void CMainWnd::OnToggleRecord() {
    m_sequencer.ToggleRecordArmed();
}

void CMainWnd::SetTakeMode(TakeMode mode) {
    RecordSettings settings = m_sequencer.Recording();
    settings.mode = mode;
    m_sequencer.SetRecording(settings);
}

void CMainWnd::AddTakeModeMenu(QMenu& menu) {
    QMenu* pModes = menu.addMenu(QString::fromLatin1(kTakeModeMenu));
    auto* pGroup = new QActionGroup(pModes);
    for (const TakeModeItem& item : kTakeModes) {
        QAction* pAction = pModes->addAction(QString::fromLatin1(item.pszName));
        pAction->setCheckable(true);
        pAction->setChecked(m_sequencer.Recording().mode == item.mode);
        pGroup->addAction(pAction);
        const TakeMode mode = item.mode;
        QObject::connect(pAction, &QAction::triggered, this, [this, mode] { SetTakeMode(mode); });
    }
}

void CMainWnd::OnRecordStateChanged() {
    update(RecordMarkRect());
    TellAccessibleValues();
}

QRect CMainWnd::RecordMarkRect() {
    return EdgeRect(kRecordMarkRect);
}

// Nothing over the grille while recording is off.
void CMainWnd::PaintRecordMark(CSkinPainter& painter) {
    const RecordState state = m_sequencer.RecordingState();
    if (state == RecordState::Off)
        return;
    // The stop button's own red, so that the mark is the skin's colour.
    const SkinRect& rcStop = kHotSpotRects[kStop];
    const QRgb red = m_pMainScreen->ColourAt((rcStop.l + rcStop.r) / 2, (rcStop.t + rcStop.b) / 2);
    const SkinRect& rc = kRecordMarkRect;
    painter.Ellipse(rc.l, rc.t, rc.r, rc.b, std::nullopt, red);
    if (state == RecordState::Recording)
        return;
    // The grille's own look inside the ring.
    const QRegion inside = CSkinPainter::EllipsePixels(rc.l + kRingWidth, rc.t + kRingWidth,
                                                       rc.r - kRingWidth, rc.b - kRingWidth);
    painter.SetClip(inside);
    painter.DrawSkin(*m_pMainScreen, 0, 0);
    painter.ClearClip();
    if (state == RecordState::CountIn)
        painter.Ellipse(rc.l + kCountInDotInset, rc.t + kCountInDotInset, rc.r - kCountInDotInset,
                        rc.b - kCountInDotInset, std::nullopt, red);
}

std::string CMainWnd::RecordDescription() const {
    switch (m_sequencer.RecordingState()) {
    case RecordState::Off:
        return "Not recording";
    case RecordState::Armed:
        return "Recording armed";
    case RecordState::CountIn:
        return "Counting in to record";
    case RecordState::Recording:
        return "Recording";
    }
    return {};
}
