// No test program reaches the user's own state folder (where the program keeps its autosave, and
// removes it at every clean end): every test program links this, and from its start
// XDG_STATE_HOME names a fresh temporary folder of the process's own, removed at its end. A test
// that looks at the autosave makes the folder it wants the same way for its own life.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class CProcessStateFolder {
public:
    CProcessStateFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vx-state-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        m_path = pattern;
        ::setenv("XDG_STATE_HOME", pattern.c_str(), 1);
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

const CProcessStateFolder g_stateFolder;

} // namespace
