// A value the main window's panel shows, as a screen reader finds it: the tempo ("Tempo", "120
// beats a minute"), the program, and the current loop ("Loop 3 of 12, 4 bars, playing"), each
// named, its value in words as its description and, for the two numbers, as a value with its
// range. The main window's interface holds them as children.
//
// User-interface thread only.
#pragma once

#include <QAccessibleInterface>
#include <QAccessibleValueInterface>

class CMainWnd;

enum class EPanelValue { Tempo, Program, Loop };

class CPanelValueAccessible final : public QAccessibleInterface, public QAccessibleValueInterface {
public:
    CPanelValueAccessible(CMainWnd& wnd, EPanelValue value);

    bool isValid() const override { return true; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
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
    CMainWnd& m_wnd;
    EPanelValue m_value;
};
