/*
 * Builds the path as text alone: it neither creates the folder nor checks that it exists.
 */
#include "platform/system/StateFolder.h"

#include <cstdlib>

namespace {
bool IsAbsolute(const char* pszPath) {
    // An empty value fails here too, since its first character is the terminator.
    return pszPath && pszPath[0] == '/';
}
} // namespace

std::string UserStateFolder(const std::string& strAppName) {
    const char* pszStateHome = std::getenv("XDG_STATE_HOME");
    if (IsAbsolute(pszStateHome))
        return std::string(pszStateHome) + "/" + strAppName;
    const char* pszHome = std::getenv("HOME");
    if (IsAbsolute(pszHome))
        return std::string(pszHome) + "/.local/state/" + strAppName;
    return {};
}
