/*
 * Answers a screen reader's questions about the note grid. Each description is worked out when
 * asked for, from the current view's scroll position, the widget's size and the play cursor, so
 * nothing here needs updating when the loop changes or scrolls.
 */
#include "ui/NoteGridAccessible.h"

#include "core/Loop.h"
#include "ui/MainWnd.h"

CNoteGridAccessible::CNoteGridAccessible(CNoteWindow* pNotes, CMainWnd& wnd)
    : QAccessibleWidget(pNotes, QAccessible::Graphic), m_wnd(wnd) {}

// Bars and beats counted from 1, as a musician counts them.
QString CNoteGridAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Name)
        return QStringLiteral("Notes");
    if (t != QAccessible::Description)
        return QAccessibleWidget::text(t);
    CLoopView& view = m_wnd.CurrentView();
    const int nWidth = widget()->width();
    const int nRows = widget()->height() / kRowHeight;
    const int nFirstStep = view.m_nLeftStep;
    // The last step in view, itself included: from step 16 with room for 32, a loop of 40 steps
    // gives 39.
    const int nLastStep = std::min(view.Loop().StepCount(), nFirstStep + nWidth / kStepWidth) - 1;
    // With 16 steps to a bar and 4 to a beat, step 21 would be bar 2 beat 2.
    auto barBeat = [](int nStep) {
        return QStringLiteral("bar %1 beat %2")
            .arg(nStep / kStepsPerBar + 1)
            .arg(nStep % kStepsPerBar / kStepsPerBeat + 1);
    };
    // Rows run down from the top note: 24 rows under note 60 end at 37, and never below 0.
    QString description = QStringLiteral("%1; notes %2 to %3, %4 to %5 shown")
                              .arg(QString::fromStdString(m_wnd.LoopDescription()))
                              .arg(view.m_nTopNote)
                              .arg(std::max(0, view.m_nTopNote - nRows + 1))
                              .arg(barBeat(nFirstStep), barBeat(nLastStep));
    if (view.m_nCursorStep >= 0)
        description += QStringLiteral("; playing at ") + barBeat(view.m_nCursorStep);
    return description;
}
