// The settings of a program run at build time, in one file of the build tree instead of the
// settings of the user who builds, which it must neither read nor change. The file is made anew
// with the welcome text switched off, so that the main window comes up at once.
//
// User-interface thread only.
#pragma once

#include "platform/windowing/ProfileLocation.h"

#include <string>

class CBuildProfile : public IProfileLocation {
public:
    // Writes the settings file at strPath; Ok() says whether it could.
    explicit CBuildProfile(std::string strPath);
    bool Ok() const { return m_bOk; }

    std::string FileFor(const std::string& strRegistryKey,
                        const std::string& strAppName) const override;

private:
    std::string m_strPath;
    bool m_bOk;
};
