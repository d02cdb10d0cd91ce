// A drop-down list of a dialog as a screen reader finds it: named by its label (its accessible
// name), its value the item chosen, and an action that opens it. The toolkit's own names a list
// by the item chosen on this desktop, which tells the user what it holds but not what it is for.
//
// User-interface thread only.
#pragma once

#include <QAccessibleActionInterface>
#include <QAccessibleWidget>

class QComboBox;

class CListAccessible final : public QAccessibleWidget {
public:
    explicit CListAccessible(QComboBox* pList);

    QString text(QAccessible::Text t) const override;
    QStringList actionNames() const override;
    void doAction(const QString& strAction) override;

private:
    QComboBox* List() const;
};
