#include "platform/windowing/Icon.h"

#include "platform/windowing/UiThread.h"

#include <QFile>
#include <QIcon>

#include <map>

HICON AfxLoadIcon(UINT nIDResource) {
    static std::map<UINT, QIcon> icons;
    // An icon is a picture of the toolkit's, which must be running first.
    EnsureQtApplication();
    auto it = icons.find(nIDResource);
    if (it == icons.end()) {
        const QString path = QStringLiteral(":/icon/%1").arg(nIDResource);
        if (!QFile::exists(path))
            return nullptr;
        it = icons.emplace(nIDResource, QIcon(path)).first;
    }
    return reinterpret_cast<HICON>(&it->second);
}
