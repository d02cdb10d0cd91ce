#include "platform/Icon.h"

#include "platform/UiThread.h"

#include <QFile>
#include <QIcon>

#include <map>

// Resources of a static library are brought in by name.
static void InitIconResources() {
    Q_INIT_RESOURCE(icon);
}

HICON AfxLoadIcon(UINT nIDResource) {
    static std::map<UINT, QIcon> icons;
    // An icon is a picture of the toolkit's, which must be running first.
    EnsureQtApplication();
    InitIconResources();
    auto it = icons.find(nIDResource);
    if (it == icons.end()) {
        const QString path = QStringLiteral(":/icon/%1").arg(nIDResource);
        if (!QFile::exists(path))
            return nullptr;
        it = icons.emplace(nIDResource, QIcon(path)).first;
    }
    return reinterpret_cast<HICON>(&it->second);
}
