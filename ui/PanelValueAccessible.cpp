/*
 * Answers a screen reader's queries by asking the main window and its sequencer at that moment, so
 * a change on the panel needs no update here; the one thing kept is which value the object stands
 * for. The numeric queries are meant to be reached through interface_cast, which offers them for
 * the tempo and the program alone, so they treat whatever is not the program as the tempo.
 */
#include "ui/PanelValueAccessible.h"

#include "core/Loop.h"
#include "skin/SkinPainter.h"
#include "ui/HotSpots.h"
#include "ui/MainWnd.h"

CPanelValueAccessible::CPanelValueAccessible(CMainWnd& wnd, EPanelValue value)
    : CPanelPartAccessible(wnd), m_value(value) {}

QString CPanelValueAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Name) {
        switch (m_value) {
        case EPanelValue::Tempo:
            return QStringLiteral("Tempo");
        case EPanelValue::Program:
            return QStringLiteral("Program");
        case EPanelValue::Loop:
            return QStringLiteral("Current loop");
        case EPanelValue::Playing:
            return QStringLiteral("Playing");
        case EPanelValue::Recording:
            return QString::fromStdString(m_wnd.RecordDescription());
        }
    }
    // A name gets this far only when no case above matched; it then comes back empty, like the
    // other kinds of text.
    if (t != QAccessible::Description && t != QAccessible::Value)
        return {};
    switch (m_value) {
    case EPanelValue::Tempo:
        return QString::fromStdString(m_wnd.TempoDescription());
    case EPanelValue::Program:
        return QString::fromStdString(m_wnd.ProgramDescription());
    case EPanelValue::Loop:
        return QString::fromStdString(m_wnd.LoopDescription());
    case EPanelValue::Playing:
        return QString::fromStdString(m_wnd.PlayingDescription());
    case EPanelValue::Recording:
        return QString::fromStdString(m_wnd.RecordDescription());
    }
    return {};
}

// The number's display; the loop, which has none, by the buttons that step through the loops;
// what plays, the loop display.
QRect CPanelValueAccessible::rect() const {
    QRect rc;
    switch (m_value) {
    case EPanelValue::Tempo:
        rc = EdgeRect(kTempoNumberRect);
        break;
    case EPanelValue::Program:
        rc = EdgeRect(kProgramNumberRect);
        break;
    case EPanelValue::Loop:
        // The bounding rectangle of both buttons, with whatever lies between them.
        rc = m_wnd.m_rcHot[kPreviousLoop].united(m_wnd.m_rcHot[kNextLoop]);
        break;
    case EPanelValue::Playing:
        rc = CMainWnd::LoopDisplayRect();
        break;
    case EPanelValue::Recording:
        rc = CMainWnd::RecordMarkRect();
        break;
    }
    // The rectangles above are in the window's coordinates and a screen reader needs the screen's:
    // the corner is mapped, the size kept.
    return QRect(m_wnd.mapToGlobal(rc.topLeft()), rc.size());
}

QAccessible::State CPanelValueAccessible::state() const {
    QAccessible::State state;
    state.readOnly = true;
    return state;
}

void* CPanelValueAccessible::interface_cast(QAccessible::InterfaceType type) {
    // The caller turns the void pointer back into a value interface, so it must point at that
    // base, which need not start where the object does.
    if (type == QAccessible::ValueInterface &&
        (m_value == EPanelValue::Tempo || m_value == EPanelValue::Program))
        return static_cast<QAccessibleValueInterface*>(this);
    return nullptr;
}

QVariant CPanelValueAccessible::currentValue() const {
    const CSequencer& seq = m_wnd.Sequencer();
    if (m_value == EPanelValue::Program)
        return seq.Program();
    return seq.FollowsTempo() ? seq.FollowedTempo() : seq.Tempo();
}

QVariant CPanelValueAccessible::maximumValue() const {
    return m_value == EPanelValue::Program ? kMaxProgram : kMaxTempo;
}

QVariant CPanelValueAccessible::minimumValue() const {
    return m_value == EPanelValue::Program ? 0 : kMinTempo;
}
