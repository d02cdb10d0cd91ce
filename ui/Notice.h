// A message the user is to read without being interrupted: a box beside the main window,
// captioned with the application title, that takes neither the keyboard nor the focus and holds
// up nothing. A performance goes on from the keys and the panel while it shows. It stays until
// the user closes it with the mouse, or until what it says no longer holds (Hide).
//
// It opens just below the window, else just above it, where the screen has room; over the
// window only where neither has room, so that the note grid stays in sight.
//
// User-interface thread only.
#pragma once

#include <QPointer>

#include <string>

class CNoticeBox;
class QWidget;

class CNotice {
public:
    // Beside owner, which outlives the notice.
    explicit CNotice(QWidget& owner);
    ~CNotice();
    CNotice(const CNotice&) = delete;
    CNotice& operator=(const CNotice&) = delete;

    // Shows the text, in place of any the notice showed.
    void Show(const std::string& strText);
    void Hide();
    bool IsShown() const;
    std::string Text() const;

private:
    QWidget& m_owner;
    QPointer<CNoticeBox> m_pBox;
};
