#include "ui/Notice.h"

#include "ui/StringTable.h"

#include <QMessageBox>
#include <QScreen>
#include <QShowEvent>

#include <algorithm>

namespace {
// Between the window's frame and the notice's, in pixels.
constexpr int kGap = 8;
} // namespace

// The toolkit's box, placed beside its owner as it is shown: only then has it laid out its text
// and taken its size, and it is not yet on the screen.
class CNoticeBox final : public QMessageBox {
public:
    explicit CNoticeBox(QWidget& owner)
        : QMessageBox(QMessageBox::Warning, QString::fromStdString(AppTitle()), QString(),
                      QMessageBox::Ok, &owner),
          m_owner(owner) {
        setWindowModality(Qt::NonModal);
        // Neither the keys nor the focus: Space, the loop keys and the panel's go on reaching
        // the main window while it shows.
        setWindowFlag(Qt::WindowDoesNotAcceptFocus);
        setAttribute(Qt::WA_ShowWithoutActivating);
    }

protected:
    void showEvent(QShowEvent* pEvent) override {
        QMessageBox::showEvent(pEvent);
        if (!pEvent->spontaneous())
            PlaceBesideOwner();
    }

private:
    void PlaceBesideOwner();

    QWidget& m_owner;
};

// Beside the owner's frame; the notice is framed as the owner is. Its own frame is not known
// before the window manager has framed it, so its client is placed, inside that frame.
void CNoticeBox::PlaceBesideOwner() {
    const QScreen* pScreen = m_owner.screen();
    if (!pScreen)
        return;
    const QRect rcOwner = m_owner.frameGeometry();
    const QRect rcClient = m_owner.geometry();
    const QMargins frame(rcClient.left() - rcOwner.left(), rcClient.top() - rcOwner.top(),
                         rcOwner.right() - rcClient.right(), rcOwner.bottom() - rcClient.bottom());
    const QSize size = this->size().grownBy(frame);
    const QRect rcScreen = pScreen->availableGeometry();
    const int x = std::clamp(rcOwner.center().x() - size.width() / 2, rcScreen.left(),
                             std::max(rcScreen.left(), rcScreen.right() + 1 - size.width()));
    const int yBelow = rcOwner.bottom() + 1 + kGap;
    const int yAbove = rcOwner.top() - kGap - size.height();
    const auto placeFrameAt = [&](int y) {
        setGeometry(QRect(QPoint(x + frame.left(), y + frame.top()), this->size()));
    };
    if (yBelow + size.height() <= rcScreen.bottom() + 1)
        placeFrameAt(yBelow);
    else if (yAbove >= rcScreen.top())
        placeFrameAt(yAbove);
    // Else where the toolkit put it, centred over the window as every box.
}

CNotice::CNotice(QWidget& owner) : m_owner(owner) {}

CNotice::~CNotice() {
    delete m_pBox;
}

void CNotice::Show(const std::string& strText) {
    if (!m_pBox)
        m_pBox = new CNoticeBox(m_owner);
    m_pBox->setText(QString::fromStdString(strText));
    m_pBox->show();
}

void CNotice::Hide() {
    if (m_pBox)
        m_pBox->hide();
}

bool CNotice::IsShown() const {
    return m_pBox && m_pBox->isVisible();
}

std::string CNotice::Text() const {
    return m_pBox ? m_pBox->text().toStdString() : std::string();
}
