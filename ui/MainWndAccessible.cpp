/*
 * Gives a screen reader children for a panel that is only painted. The factory makes the window's
 * interface, whose constructor registers one interface for each hot-spot and each value and keeps
 * the ids, by which the later lookups find them. Children share one numbering, widgets first, then
 * hot-spots, then values, and child and indexOfChild must agree on it. Changes go out as events,
 * those for values only when the text differs from the text last told.
 */
#include "ui/MainWndAccessible.h"

#include "ui/HotSpotAccessible.h"
#include "ui/ListAccessible.h"
#include "ui/MainWnd.h"
#include "ui/NoteGridAccessible.h"
#include "ui/PanelValueAccessible.h"

#include <QAccessible>
#include <QAccessibleEvent>
#include <QComboBox>

namespace {

// The window's own interfaces, and a dialog's named lists; the toolkit makes every other one.
QAccessibleInterface* MakeInterface(const QString& /*className*/, QObject* pObject) {
    // A combo box without an accessible name falls through to the null at the end, which leaves it
    // to Qt's other factories.
    if (auto* pList = qobject_cast<QComboBox*>(pObject);
        pList && !pList->accessibleName().isEmpty())
        return new CListAccessible(pList);
    if (auto* pWnd = dynamic_cast<CMainWnd*>(pObject))
        return new CMainWndAccessible(pWnd);
    if (auto* pNotes = dynamic_cast<CNoteWindow*>(pObject))
        if (auto* pWnd = dynamic_cast<CMainWnd*>(pNotes->parentWidget()))
            return new CNoteGridAccessible(pNotes, *pWnd);
    return nullptr;
}

// An index here is also the index into m_valueIds and m_told, and gives the value's place after
// the hot-spots. A new entry needs kValues raised with it.
constexpr std::array<EPanelValue, CMainWndAccessible::kValues> kValueOrder{
    EPanelValue::Tempo, EPanelValue::Program, EPanelValue::Loop, EPanelValue::Playing,
    EPanelValue::Recording};

} // namespace

void InstallPanelAccessibility() {
    // The static's initialiser runs once, so a repeated call installs no second factory.
    static const bool s_bInstalled = [] {
        QAccessible::installFactory(MakeInterface);
        return true;
    }();
    (void)s_bInstalled;
}

CMainWndAccessible::CMainWndAccessible(CMainWnd* pWnd)
    : QAccessibleWidget(pWnd, QAccessible::Window), m_wnd(*pWnd) {
    for (int i = 0; i < kHotSpotCount; ++i)
        m_hotSpotIds[static_cast<std::size_t>(i)] =
            QAccessible::registerAccessibleInterface(new CHotSpotAccessible(m_wnd, i));
    for (std::size_t i = 0; i < kValueOrder.size(); ++i) {
        m_valueIds[i] = QAccessible::registerAccessibleInterface(
            new CPanelValueAccessible(m_wnd, kValueOrder[i]));
        // The starting texts count as told, so the first TellValuesChanged reports only what has
        // changed since.
        m_told[i] = QAccessible::accessibleInterface(m_valueIds[i])->text(QAccessible::Value);
    }
}

CMainWndAccessible::~CMainWndAccessible() {
    for (const QAccessible::Id id : m_hotSpotIds)
        QAccessible::deleteAccessibleInterface(id);
    for (const QAccessible::Id id : m_valueIds)
        QAccessible::deleteAccessibleInterface(id);
}

// The base class is named because a plain childCount() would reach the override, which calls back
// here without end.
int CMainWndAccessible::WidgetChildCount() const {
    return QAccessibleWidget::childCount();
}

int CMainWndAccessible::childCount() const {
    return WidgetChildCount() + kHotSpotCount + kValues;
}

// With 3 widgets and 25 hot-spots, index 3 is the first hot-spot, 28 is the tempo, and 33 leaves
// 5, which is past the values and gives null.
QAccessibleInterface* CMainWndAccessible::child(int nIndex) const {
    const int nWidgets = WidgetChildCount();
    if (nIndex < nWidgets)
        return QAccessibleWidget::child(nIndex);
    nIndex -= nWidgets;
    if (nIndex < kHotSpotCount)
        return HotSpot(nIndex);
    nIndex -= kHotSpotCount;
    return nIndex < kValues ? QAccessible::accessibleInterface(m_valueIds[nIndex]) : nullptr;
}

int CMainWndAccessible::indexOfChild(const QAccessibleInterface* pChild) const {
    const int nWidgets = WidgetChildCount();
    for (int i = 0; i < kHotSpotCount; ++i)
        if (HotSpot(i) == pChild)
            return nWidgets + i;
    for (int i = 0; i < kValues; ++i)
        if (QAccessible::accessibleInterface(m_valueIds[i]) == pChild)
            return nWidgets + kHotSpotCount + i;
    return QAccessibleWidget::indexOfChild(pChild);
}

// Qt passes screen coordinates, while the hot-spot rectangles are in the window's own.
QAccessibleInterface* CMainWndAccessible::childAt(int x, int y) const {
    const QPoint point = m_wnd.mapFromGlobal(QPoint(x, y));
    for (int i = 0; i < kHotSpotCount; ++i)
        if (m_wnd.m_rcHot[static_cast<std::size_t>(i)].contains(point))
            return HotSpot(i);
    return QAccessibleWidget::childAt(x, y);
}

QAccessibleInterface* CMainWndAccessible::HotSpot(int i) const {
    return QAccessible::accessibleInterface(m_hotSpotIds[static_cast<std::size_t>(i)]);
}

// The flags say which states may have changed, not their new values; all four are set because the
// caller doesn't say which.
void CMainWndAccessible::TellHotSpotChanged(int i) {
    QAccessible::State changed;
    changed.pressed = true;
    changed.checked = true;
    changed.disabled = true;
    changed.focused = true;
    QAccessibleStateChangeEvent event(HotSpot(i), changed);
    QAccessible::updateAccessibility(&event);
}

void CMainWndAccessible::TellValuesChanged() {
    for (std::size_t i = 0; i < kValueOrder.size(); ++i) {
        QAccessibleInterface* pValue = QAccessible::accessibleInterface(m_valueIds[i]);
        const QString text = pValue->text(QAccessible::Value);
        if (text == m_told[i])
            continue;
        // Stored before the events go out, so that a nested call finds no difference and tells
        // nothing twice.
        m_told[i] = text;
        // The mark's name is what it shows.
        if (kValueOrder[i] == EPanelValue::Recording) {
            QAccessibleEvent name(pValue, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&name);
        }
        QAccessibleEvent description(pValue, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&description);
        if (auto* pNumber = pValue->valueInterface()) {
            QAccessibleValueChangeEvent value(pValue, pNumber->currentValue());
            QAccessible::updateAccessibility(&value);
        }
    }
}
