// A value the main window's panel shows, as a screen reader finds it: the tempo ("Tempo", "120
// beats a minute"), the program, the current loop ("Loop 3 of 12, 4 bars, playing") and what
// plays ("Playing", "Loop 1 playing; loop 3 playing as a layer"), each named, its value in words
// as its description and, for the two numbers, as a value with its range; and the mark of
// recording, whose name is what it shows ("Recording armed"). The main window's interface holds
// them as children.
//
// User-interface thread only.
#pragma once

#include "ui/PanelPartAccessible.h"

#include <QAccessibleValueInterface>

class CMainWnd;

enum class EPanelValue { Tempo, Program, Loop, Playing, Recording };

class CPanelValueAccessible final : public CPanelPartAccessible, public QAccessibleValueInterface {
public:
    CPanelValueAccessible(CMainWnd& wnd, EPanelValue value);

    QString text(QAccessible::Text t) const override;
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // Read only: the panel's buttons and keys change them.
    QVariant currentValue() const override;
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override { return 1; }

private:
    EPanelValue m_value;
};
