// What every part of the main window's panel is to a screen reader, besides its own name, place
// and state: a leaf with no widget of its own, a child of the main window's interface, its text
// set by the program alone.
//
// User-interface thread only.
#pragma once

#include <QAccessibleInterface>

class CMainWnd;

class CPanelPartAccessible : public QAccessibleInterface {
public:
    explicit CPanelPartAccessible(CMainWnd& wnd) : m_wnd(wnd) {}

    bool isValid() const override { return true; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}

protected:
    CMainWnd& m_wnd;
};
