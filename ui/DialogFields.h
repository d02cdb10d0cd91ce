// What the program's dialogs build their fields with: a control's id as its object name, and the
// label that names a field for a screen reader and gives it its access key.
//
// User-interface thread only.
#pragma once

#include <QLabel>
#include <QString>

inline QString ControlId(int nId) {
    return QString::number(nId);
}

inline QLabel* LabelFor(QWidget* pParent, const char* pszText, QWidget* pBuddy) {
    auto* pLabel = new QLabel(QString::fromLatin1(pszText), pParent);
    pLabel->setBuddy(pBuddy);
    return pLabel;
}
