// The settings of a program run at build time, in a folder of the build tree instead of the
// settings of the user who builds, which it must neither read nor change. The folder's settings
// file is made anew with the welcome text switched off, so that the main window comes up at once.
//
// User-interface thread only; before the program's first look at its settings.
#pragma once

#include <string>

class CBuildProfile {
public:
    // Keeps the settings under strFolder from now on; Ok() says whether the file could be
    // written.
    explicit CBuildProfile(const std::string& strFolder);
    bool Ok() const { return m_bOk; }

private:
    bool m_bOk;
};
