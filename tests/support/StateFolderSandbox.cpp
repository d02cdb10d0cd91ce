// No test program reaches the user's own state folder (where the program keeps its autosave, and
// removes it at every clean end) or settings: every test program links this, and from its start
// XDG_STATE_HOME and XDG_CONFIG_HOME name fresh temporary folders of the process's own, removed at
// its end. A test that looks at the autosave or the settings makes the folder it wants the same
// way for its own life (support/ProfileSandbox.h for the settings).
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class CProcessStateFolder {
public:
    CProcessStateFolder(const char* pszPattern, const char* pszVariable) {
        std::string pattern = (std::filesystem::temp_directory_path() / pszPattern).string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        m_path = pattern;
        ::setenv(pszVariable, pattern.c_str(), 1);
    }
    ~CProcessStateFolder() {
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
    }
    CProcessStateFolder(const CProcessStateFolder&) = delete;
    CProcessStateFolder& operator=(const CProcessStateFolder&) = delete;

private:
    std::filesystem::path m_path;
};

const CProcessStateFolder g_stateFolder("vx-state-XXXXXX", "XDG_STATE_HOME");
const CProcessStateFolder g_settingsFolder("vx-config-XXXXXX", "XDG_CONFIG_HOME");

} // namespace
