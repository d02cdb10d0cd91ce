#include "platform/windowing/AppTitle.h"

#include "platform/windowing/StringTable.h"

namespace {
// The string that holds the application title.
constexpr unsigned kAppTitleString = 57344;
} // namespace

std::string AfxGetAppTitle() {
    std::string strTitle;
    CStringTable::Program().Find(kAppTitleString, strTitle);
    return strTitle;
}
