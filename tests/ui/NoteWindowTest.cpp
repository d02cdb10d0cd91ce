// The note window as a window: a child with control id 999 that passes keys and the keyboard's
// menu key on to its parent.
#include "ui/NoteWindow.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Stands in for the main window: records the keys and menus that reach it.
class CParentWnd : public QWidget {
public:
    std::vector<int> m_keys;
    int m_nMenus = 0;

protected:
    void keyPressEvent(QKeyEvent* pEvent) override { m_keys.push_back(pEvent->key()); }
    void contextMenuEvent(QContextMenuEvent*) override { ++m_nMenus; }
};

TEST(NoteWindow, ItIsAChildWithControlId999AndTheDefaults) {
    CParentWnd parent;
    CNoteWindow notes(&parent);
    EXPECT_EQ(notes.parentWidget(), &parent);
    EXPECT_EQ(notes.objectName(), "999");
    EXPECT_EQ(notes.m_nNewVelocity, 72);
    EXPECT_EQ(notes.m_nDragMode, 0);
    EXPECT_EQ(notes.m_nLastRow, 0);
    EXPECT_TRUE(notes.testAttribute(Qt::WA_OpaquePaintEvent)) << "its rows cover what it paints";
}

TEST(NoteWindow, KeysAndTheKeyboardsMenuKeyGoOnToTheParentTheRightButtonsMenuDoesNot) {
    CParentWnd parent;
    CNoteWindow notes(&parent);
    parent.show();
    for (Qt::Key key : {Qt::Key_X, Qt::Key_5, Qt::Key_Space})
        QTest::keyClick(&notes, key);
    EXPECT_EQ(parent.m_keys, (std::vector<int>{Qt::Key_X, Qt::Key_5, Qt::Key_Space}));
    QContextMenuEvent keyboard(QContextMenuEvent::Keyboard, QPoint(5, 5), QPoint(5, 5));
    QApplication::sendEvent(&notes, &keyboard);
    EXPECT_EQ(parent.m_nMenus, 1);
    QContextMenuEvent mouse(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
    QApplication::sendEvent(&notes, &mouse);
    EXPECT_EQ(parent.m_nMenus, 1) << "the right button deletes notes here";
}

} // namespace
