// One hot-spot of the main window's panel as a screen reader finds it: a button with its name,
// its pressed and disabled states (and, for the velocity buttons, checked for the one chosen), and
// a press action that does what a click does. It has no widget of its own: the main window's
// interface holds it as a child.
//
// User-interface thread only.
#pragma once

#include "ui/PanelPartAccessible.h"

#include <QAccessibleActionInterface>

class CMainWnd;

class CHotSpotAccessible final : public CPanelPartAccessible, public QAccessibleActionInterface {
public:
    CHotSpotAccessible(CMainWnd& wnd, int nHotSpot);

    // The hot-spot's name, as the help and the panel's artwork call it.
    static const char* NameOf(int nHotSpot);

    QString text(QAccessible::Text t) const override;
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::PushButton; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    // Runs once the screen reader's request has been answered: a command may open a dialog.
    void doAction(const QString& strAction) override;
    QStringList keyBindingsForAction(const QString& strAction) const override;

private:
    int m_nHotSpot;
};
