// The main window as a screen reader finds it: a window titled "Vortiplex 1.0" whose children
// are the note grid and its scroll bars, then the panel, which has no widgets of its own: the 25
// hot-spots as buttons (CHotSpotAccessible), and the tempo, the program, the current loop and the
// mark of recording as named values (CPanelValueAccessible). The window tells the reader of what
// changes through TellHotSpotChanged and TellValuesChanged.
//
// User-interface thread only.
#pragma once

#include "skin/SkinLayout.h"

#include <QAccessibleWidget>

#include <array>
#include <string>

class CMainWnd;

// Makes the main window, the note grid and the dialogs' named lists (ListAccessible.h) known to
// Qt's accessibility by these interfaces; once for the program.
void InstallPanelAccessibility();

class CMainWndAccessible final : public QAccessibleWidget {
public:
    static constexpr int kValues = 5;

    explicit CMainWndAccessible(CMainWnd* pWnd);
    ~CMainWndAccessible() override;

    int childCount() const override;
    QAccessibleInterface* child(int nIndex) const override;
    int indexOfChild(const QAccessibleInterface* pChild) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    QAccessibleInterface* HotSpot(int i) const;
    // A hot-spot's states may have changed; the values the reader is told of, when they did.
    void TellHotSpotChanged(int i);
    void TellValuesChanged();

private:
    int WidgetChildCount() const;

    CMainWnd& m_wnd;
    // Registered with Qt's accessibility, which knows them by these ids; ours to delete.
    std::array<QAccessible::Id, kHotSpotCount> m_hotSpotIds{};
    std::array<QAccessible::Id, kValues> m_valueIds{};
    std::array<QString, kValues> m_told;
};
