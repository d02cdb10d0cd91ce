// Keys, from the main window or passed on by the note window, which has the focus most of the
// time: the digits choose the velocity of new notes, the bottom letter row cues loops 0 to 6 for
// live switching and, with Shift, adds them as layers or takes them out, and every command of the
// table (ui/Commands.h) has its key. The tempo and
// program keys press their hot-spot for as long as they are held, as the mouse does: the number
// repeats, and the change is sent (or the loop re-timed) once, at the release. Space or Return on
// a hot-spot that has the focus (Tab) presses it the same way.
#include "ui/MainWnd.h"

#include <QKeyEvent>
#include <QKeySequence>

#include <array>

namespace {

// z x c v b n m, left to right along the bottom letter row: loops 0 to 6; with Shift (the capital
// letter) as layers.
constexpr std::array<char, 7> kLoopKeys{'z', 'x', 'c', 'v', 'b', 'n', 'm'};
constexpr int kDigitButtons = 10; // '1' to '9' are buttons 0 to 8, '0' is button 9

// Without Shift the small letter only (Caps Lock's capital does nothing); with Shift either, as
// Caps Lock turns Shift's capital back.
int LoopKeyIndex(const QString& text, bool bShift) {
    if (text.size() != 1)
        return -1;
    const QChar ch = bShift ? text.front().toLower() : text.front();
    for (std::size_t i = 0; i < kLoopKeys.size(); ++i) {
        if (ch == QChar::fromLatin1(kLoopKeys[i]))
            return static_cast<int>(i);
    }
    return -1;
}

// The key as the command table writes keys: the keypad's keys as the main keyboard's.
QKeySequence SequenceOf(const QKeyEvent& event) {
    return QKeySequence(QKeyCombination(event.modifiers() & ~Qt::KeypadModifier,
                                        static_cast<Qt::Key>(event.key())));
}

bool Matches(const QKeySequence& key, const char* pszKeys) {
    return *pszKeys &&
           key.matches(QKeySequence(QString::fromLatin1(pszKeys))) == QKeySequence::ExactMatch;
}

bool IsPlain(Qt::KeyboardModifiers modifiers) {
    return !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

} // namespace

int CMainWnd::HeldKeyHotSpot(const QKeyEvent& event) const {
    if (!IsPlain(event.modifiers()))
        return -1;
    switch (event.key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        return kTempoUp;
    case Qt::Key_Minus:
        return kTempoDown;
    case Qt::Key_BracketRight:
        return kProgramUp;
    case Qt::Key_BracketLeft:
        return kProgramDown;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Shift+Space is a command of its own.
        return hasFocus() && !event.modifiers().testFlag(Qt::ShiftModifier) ? m_nFocusHotSpot : -1;
    default:
        return -1;
    }
}

void CMainWnd::keyPressEvent(QKeyEvent* pEvent) {
    if (const int i = HeldKeyHotSpot(*pEvent); i >= 0) {
        // The key's own repeats change nothing: the press repeats at the panel's pace.
        if (!pEvent->isAutoRepeat() && m_nPressed < 0) {
            BeginPress(i);
            if (m_nPressed == i)
                m_nKeyPressed = i;
        }
        pEvent->accept();
        return;
    }
    if ((pEvent->key() == Qt::Key_F10 && pEvent->modifiers() == Qt::ShiftModifier) ||
        pEvent->key() == Qt::Key_Menu) {
        ShowContextMenu(mapToGlobal(m_wndNotes.geometry().topLeft()));
        pEvent->accept();
        return;
    }
    if (RunKeyCommand(*pEvent) || TypeCharacter(*pEvent)) {
        pEvent->accept();
        return;
    }
    QWidget::keyPressEvent(pEvent);
}

void CMainWnd::keyReleaseEvent(QKeyEvent* pEvent) {
    if (pEvent->isAutoRepeat() || m_nKeyPressed < 0 || m_nPressed != m_nKeyPressed ||
        HeldKeyHotSpot(*pEvent) != m_nKeyPressed) {
        QWidget::keyReleaseEvent(pEvent);
        return;
    }
    const int nPressed = EndPress();
    RunHotSpotCommand(nPressed, pEvent->modifiers());
    InvalidateAll();
    pEvent->accept();
}

bool CMainWnd::RunKeyCommand(const QKeyEvent& event) {
    const QKeySequence key = SequenceOf(event);
    for (const CommandInfo& info : Commands()) {
        if (Matches(key, info.pszKeys) || Matches(key, info.pszOtherKeys)) {
            RunCommand(info.command);
            return true;
        }
    }
    return false;
}

// The characters of the Parts' keys: a digit chooses the velocity whether or not Ctrl is held; a
// loop key cues its loop without Ctrl, or stops playback when there is no such loop; with Shift it
// adds the loop as a layer or takes it out (nothing when there is no such loop).
bool CMainWnd::TypeCharacter(const QKeyEvent& event) {
    if (event.key() >= Qt::Key_0 && event.key() <= Qt::Key_9 &&
        !(event.modifiers() & Qt::ShiftModifier)) {
        const int nDigit = event.key() - Qt::Key_0;
        SelectVelocityButton((nDigit == 0 ? kDigitButtons : nDigit) - 1);
        return true;
    }
    if (!IsPlain(event.modifiers()))
        return false;
    const bool bShift = event.modifiers().testFlag(Qt::ShiftModifier);
    const int i = LoopKeyIndex(event.text(), bShift);
    if (i < 0)
        return false;
    if (bShift) {
        OnToggleLayer(i);
        return true;
    }
    m_sequencer.CueLoop(i);
    TellAccessibleValues();
    return true;
}
