// The note grid as a screen reader finds it: a graphic named "Notes" whose description tells the
// loop shown, the part of it in view and, while it plays, where it is.
//
// User-interface thread only.
#pragma once

#include <QAccessibleWidget>

class CMainWnd;
class CNoteWindow;

class CNoteGridAccessible final : public QAccessibleWidget {
public:
    CNoteGridAccessible(CNoteWindow* pNotes, CMainWnd& wnd);

    QString text(QAccessible::Text t) const override;

private:
    CMainWnd& m_wnd;
};
