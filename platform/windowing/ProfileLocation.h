// Where the application profile lives when it is not in the user's settings. The program
// installs none, and the profile is QSettings' own for the registry key and title
// (~/.config/<registry key>/<title>.conf); with one installed, CWinApp reads and writes the file
// it names, in the same INI layout, until the one before is put back.
//
// User-interface thread only.
#pragma once

#include <string>

class IProfileLocation {
public:
    // The file that holds the profile of that registry key (empty before SetRegistryKey) and
    // title.
    virtual std::string FileFor(const std::string& strRegistryKey,
                                const std::string& strAppName) const = 0;

protected:
    ~IProfileLocation() = default;
};

// Makes pLocation say where profiles live, null the user's settings, and returns the one that
// said so until now, so that it can be put back.
const IProfileLocation* SetProfileLocation(const IProfileLocation* pLocation);
