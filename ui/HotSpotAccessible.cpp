/*
 * Answers a screen reader's questions about one hot-spot from its index. Names and keys come from
 * tables, while place and state are read from the main window at each call, so nothing here can go
 * stale. A press is queued to the window and ends in ClickHotSpot.
 */
#include "ui/HotSpotAccessible.h"

#include "ui/HotSpots.h"
#include "ui/MainWnd.h"

#include <QKeySequence>
#include <QMetaObject>
#include <QPointer>

#include <array>
#include <optional>

namespace {

// In the order of the HotSpot enum, because NameOf indexes it directly: entry 11 is "Velocity 1"
// and entry 21 "Previous loop". A change to either order must be made in both.
constexpr std::array<const char*, kHotSpotCount> kNames{
    "New song",     "Open song",     "Save song",  "MIDI settings", "Help",
    "Program down", "Program up",    "Tempo down", "Tempo up",      "A bar less",
    "A bar more",   "Velocity 1",    "Velocity 2", "Velocity 3",    "Velocity 4",
    "Velocity 5",   "Velocity 6",    "Velocity 7", "Velocity 8",    "Velocity 9",
    "Velocity 10",  "Previous loop", "Next loop",  "Play",          "Stop"};

bool IsVelocityButton(int i) {
    return i >= kFirstVelocityHotSpot && i <= kLastVelocityHotSpot;
}

// The command of the table a hot-spot's click is, for its key.
std::optional<ECommand> CommandOfHotSpot(int i) {
    switch (i) {
    case kNewSong:
        return ECommand::NewSong;
    case kOpenSong:
        return ECommand::OpenSong;
    case kSaveSong:
        return ECommand::SaveSong;
    case kMidiSettings:
        return ECommand::MidiSettings;
    case kHelp:
        return ECommand::Help;
    case kProgramDown:
        return ECommand::ProgramDown;
    case kProgramUp:
        return ECommand::ProgramUp;
    case kTempoDown:
        return ECommand::TempoDown;
    case kTempoUp:
        return ECommand::TempoUp;
    case kShortenLoop:
        return ECommand::ShorterLoop;
    case kLengthenLoop:
        return ECommand::LongerLoop;
    case kPreviousLoop:
        return ECommand::PreviousLoop;
    case kNextLoop:
        return ECommand::NextLoop;
    case kPlay:
        return ECommand::PlayOrStop;
    case kStop:
        return ECommand::Stop;
    // The velocity buttons end here; KeyOf deals with them before it asks for a command.
    default:
        return std::nullopt;
    }
}

QString KeyOf(int i) {
    // The digit keys in order: hot-spot 11 gives 1, hot-spot 19 gives 9, and hot-spot 20 gives 10
    // % 10 = 0.
    if (IsVelocityButton(i))
        return QString::number((i - kFirstVelocityHotSpot + 1) % 10);
    const std::optional<ECommand> command = CommandOfHotSpot(i);
    return command ? QKeySequence(QString::fromLatin1(CommandOf(*command).pszKeys))
                         .toString(QKeySequence::NativeText)
                   : QString();
}

} // namespace

CHotSpotAccessible::CHotSpotAccessible(CMainWnd& wnd, int nHotSpot)
    : CPanelPartAccessible(wnd), m_nHotSpot(nHotSpot) {}

const char* CHotSpotAccessible::NameOf(int nHotSpot) {
    // Not range-checked: the index must be from 0 to kHotSpotCount - 1.
    return kNames[static_cast<std::size_t>(nHotSpot)];
}

QString CHotSpotAccessible::text(QAccessible::Text t) const {
    switch (t) {
    case QAccessible::Name:
        return QString::fromLatin1(NameOf(m_nHotSpot));
    case QAccessible::Description:
        // The third button, hot-spot 13, says velocity 12 x 3 = 36.
        if (IsVelocityButton(m_nHotSpot))
            return QStringLiteral("New notes at velocity %1")
                .arg(CNoteWindow::kVelocityStep * (m_nHotSpot - kFirstVelocityHotSpot + 1));
        if (m_nHotSpot == kPreviousLoop)
            return QStringLiteral("With Ctrl: delete the loop");
        if (m_nHotSpot == kNextLoop)
            return QStringLiteral("With Ctrl: insert a loop");
        return {};
    case QAccessible::Accelerator:
        return KeyOf(m_nHotSpot);
    default:
        return {};
    }
}

QRect CHotSpotAccessible::rect() const {
    const QRect& rc = m_wnd.m_rcHot[static_cast<std::size_t>(m_nHotSpot)];
    // The rectangle is kept in the window's coordinates and a screen reader wants the screen's, so
    // the corner is mapped and the size kept.
    return QRect(m_wnd.mapToGlobal(rc.topLeft()), rc.size());
}

QAccessible::State CHotSpotAccessible::state() const {
    QAccessible::State state;
    state.focusable = true;
    // Keyboard focus belongs to the window as a whole, so a hot-spot counts as focused only while
    // the window has it too.
    state.focused = m_wnd.hasFocus() && m_wnd.FocusedHotSpot() == m_nHotSpot;
    state.pressed = m_wnd.m_nPressed == m_nHotSpot && m_wnd.m_bPressedInside;
    state.disabled = !m_wnd.IsHotSpotEnabled(m_nHotSpot);
    if (IsVelocityButton(m_nHotSpot)) {
        state.checkable = true;
        // m_nVelocityButton counts from 0: at 4, hot-spot 15 is the one checked.
        state.checked = m_wnd.m_nVelocityButton == m_nHotSpot - kFirstVelocityHotSpot;
    }
    return state;
}

void* CHotSpotAccessible::interface_cast(QAccessible::InterfaceType type) {
    // The cast must come before the conversion to void*: the action interface is a second base
    // class, at another address than the object's start.
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                : nullptr;
}

QStringList CHotSpotAccessible::actionNames() const {
    return {pressAction()};
}

void CHotSpotAccessible::doAction(const QString& strAction) {
    if (strAction != pressAction())
        return;
    // The queued call holds the window and the index, not this object, which may be gone by the
    // time it runs.
    QPointer<CMainWnd> pWnd(&m_wnd);
    const int i = m_nHotSpot;
    QMetaObject::invokeMethod(
        &m_wnd,
        [pWnd, i] {
            if (pWnd)
                pWnd->ClickHotSpot(i);
        },
        Qt::QueuedConnection);
}

QStringList CHotSpotAccessible::keyBindingsForAction(const QString& strAction) const {
    if (strAction != pressAction())
        return {};
    const QString key = KeyOf(m_nHotSpot);
    return key.isEmpty() ? QStringList() : QStringList{key};
}
