// Makes a window take files dropped on it from a file manager: the drop's local paths go to the
// handler it is given, all at once, however many there are, once the drop has ended; anything
// else dropped (text, a web address) comes as a drop that is not all local files. The window's
// child windows pass drops on to it.
//
// User-interface thread only.
#pragma once

#include <string>

#include <QObject>

#include <functional>
#include <vector>

class QWidget;

class CFileDropTarget : public QObject {
public:
    // bAllLocal is false when the drop held something that is not a local file.
    using Handler = std::function<void(const std::vector<std::string>& paths, bool bAllLocal)>;

    CFileDropTarget(QWidget& window, Handler handler);

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    Handler m_handler;
};
