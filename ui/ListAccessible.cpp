/*
 * Gives the list's current text as its value and puts the show-menu action before the base class's
 * own; other requests go to QAccessibleWidget.
 */
#include "ui/ListAccessible.h"

#include <QComboBox>

CListAccessible::CListAccessible(QComboBox* pList)
    : QAccessibleWidget(pList, QAccessible::ComboBox) {}

QComboBox* CListAccessible::List() const {
    // The cast holds because the constructor accepts nothing but a QComboBox.
    return static_cast<QComboBox*>(widget());
}

QString CListAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Value)
        return List()->currentText();
    return QAccessibleWidget::text(t);
}

QStringList CListAccessible::actionNames() const {
    return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
}

void CListAccessible::doAction(const QString& strAction) {
    if (strAction == showMenuAction())
        List()->showPopup();
    else
        QAccessibleWidget::doAction(strAction);
}
