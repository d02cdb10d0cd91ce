// A test's own settings: while one lives, every application profile (CWinApp's GetProfileInt and
// WriteProfileInt) is kept in a fresh temporary directory, laid out as the real one is
// (<directory>/<registry key>/<title>.conf), and removed with the sandbox. Sandboxes nest; the
// innermost one is used.
//
// User-interface thread only.
#pragma once

#include "platform/windowing/ProfileLocation.h"

#include <QTemporaryDir>

#include <string>

class CProfileSandbox final : public IProfileLocation {
public:
    CProfileSandbox();
    ~CProfileSandbox();
    CProfileSandbox(const CProfileSandbox&) = delete;
    CProfileSandbox& operator=(const CProfileSandbox&) = delete;

    std::string Directory() const;
    // The file that holds the profile of that registry key and title.
    std::string FileFor(const std::string& strRegistryKey,
                        const std::string& strAppName) const override;

private:
    QTemporaryDir m_dir;
    const IProfileLocation* m_pPrevious;
};
