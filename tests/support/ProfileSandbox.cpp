/*
 * Keeps profiles in a temporary directory for the object's life: the constructor installs it as
 * the profile location and saves the one it replaced, which the destructor puts back.
 */
#include "support/ProfileSandbox.h"

#include <QDir>
#include <QString>

#include <stdexcept>

CProfileSandbox::CProfileSandbox() : m_pPrevious(nullptr) {
    // A sandbox that cannot be made must not quietly fall back on the real settings.
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary directory for the test's settings");
    m_pPrevious = SetProfileLocation(this);
}

CProfileSandbox::~CProfileSandbox() {
    // Nested sandboxes must end in reverse order of making, or a location already gone is
    // reinstalled.
    SetProfileLocation(m_pPrevious);
}

std::string CProfileSandbox::Directory() const {
    return m_dir.path().toStdString();
}

std::string CProfileSandbox::FileFor(const std::string& strRegistryKey,
                                     const std::string& strAppName) const {
    QString path = m_dir.path();
    if (!strRegistryKey.empty())
        path += QDir::separator() + QString::fromStdString(strRegistryKey);
    return (path + QDir::separator() + QString::fromStdString(strAppName) + ".conf").toStdString();
}
