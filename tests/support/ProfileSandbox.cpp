#include "support/ProfileSandbox.h"

#include "ui/Settings.h"
#include "ui/StringTable.h"

#include <QSettings>
#include <QStandardPaths>

#include <stdexcept>
#include <vector>

namespace {

// The folders the settings were kept in before each sandbox still alive, innermost last.
std::vector<QString>& Previous() {
    static std::vector<QString> s_folders;
    return s_folders;
}

QString CurrentFolder() {
    return Previous().empty()
               ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
               : Previous().back();
}

} // namespace

CProfileSandbox::CProfileSandbox() {
    // A sandbox that cannot be made must not quietly fall back on the real settings.
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary directory for the test's settings");
    m_strPrevious = CurrentFolder();
    Previous().push_back(m_dir.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
}

CProfileSandbox::~CProfileSandbox() {
    Previous().pop_back();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_strPrevious);
}

std::string CProfileSandbox::Directory() const {
    return m_dir.path().toStdString();
}

std::string CProfileSandbox::FileName() const {
    return CSettings().FileName();
}

void CProfileSandbox::SwitchOffWelcome() const {
    const std::string strName = std::to_string(kWelcomeTextId);
    CSettings().Write(IntSetting{"One-shot information", strName.c_str(), 0}, 1);
}
