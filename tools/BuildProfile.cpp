#include "tools/BuildProfile.h"

#include <fstream>
#include <utility>

namespace {
// The welcome text (string 1) switched off, as "Don't show this again" leaves it.
constexpr const char* kWelcomeSwitchedOff = "[One-shot%20information]\n1=1\n";
} // namespace

CBuildProfile::CBuildProfile(std::string strPath) : m_strPath(std::move(strPath)) {
    std::ofstream file(m_strPath, std::ios::trunc);
    file << kWelcomeSwitchedOff;
    m_bOk = static_cast<bool>(file.flush());
}

std::string CBuildProfile::FileFor(const std::string& /*strRegistryKey*/,
                                   const std::string& /*strAppName*/) const {
    return m_strPath;
}
