/*
 * Names settings files inside a temporary directory and tracks the active sandbox. Sandboxes nest:
 * each remembers the one before and puts it back at its end, so they must end in reverse order of
 * creation.
 */
#include "platform/windowing/ProfileSandbox.h"

#include <QDir>
#include <QString>

#include <stdexcept>

namespace {
CProfileSandbox* g_pSandbox = nullptr;
} // namespace

CProfileSandbox::CProfileSandbox() : m_pPrevious(g_pSandbox) {
    // A sandbox that cannot be made must not quietly fall back on the real settings.
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary directory for the test's settings");
    g_pSandbox = this;
}

CProfileSandbox::~CProfileSandbox() {
    g_pSandbox = m_pPrevious;
}

CProfileSandbox* CProfileSandbox::Active() {
    return g_pSandbox;
}

std::string CProfileSandbox::Directory() const {
    return m_dir.path().toStdString();
}

std::string CProfileSandbox::FileFor(const std::string& strRegistryKey,
                                     const std::string& strAppName) const {
    QString path = m_dir.path();
    // Key "K" and title "T" give K/T.conf under the directory; an empty key gives T.conf.
    if (!strRegistryKey.empty())
        path += QDir::separator() + QString::fromStdString(strRegistryKey);
    return (path + QDir::separator() + QString::fromStdString(strAppName) + ".conf").toStdString();
}
