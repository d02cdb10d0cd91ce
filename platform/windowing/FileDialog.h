// The file dialog for choosing a song to open or a name to save under, and the seam by which a
// test chooses the path or cancels and sees what was asked. User-interface thread only.
#pragma once

#include "platform/system/CString.h"
#include "platform/system/WinTypes.h"

#include <deque>
#include <optional>
#include <vector>

class CWnd;

constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_NOREADONLYRETURN = 0x00008000;

class CFileDialog {
public:
    // pszFilter is pairs of a description and its patterns, each ended by '|', the list ended by
    // one more '|': "Songs (*.song)|*.song||". pszDefExt, without its dot, is added to a typed
    // name that has no extension. The dialog opens over the active window; pParentWnd is kept
    // for the record a test sees.
    CFileDialog(BOOL bOpenFileDialog, const char* pszDefExt = nullptr,
                const char* pszFileName = nullptr,
                DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                const char* pszFilter = nullptr, CWnd* pParentWnd = nullptr);

    // IDOK with a path chosen, or IDCANCEL.
    int DoModal();
    CString GetPathName() const { return m_strPathName; }

    BOOL m_bOpenFileDialog;
    CString m_strDefExt;
    CString m_strFileName;
    DWORD m_dwFlags;
    CString m_strFilter;
    CWnd* m_pParentWnd;

private:
    int RunQtDialog();

    CString m_strPathName;
};

// While a script is active no dialog is shown: each DoModal takes the next scripted answer, a
// path or a cancel, or, when none is left, records the dialog as unanswered and cancels.
class CFileDialogScript {
public:
    struct Asked {
        bool bOpenFileDialog;
        CString strDefExt;
        CString strFileName;
        DWORD dwFlags;
        CString strFilter;
        CWnd* pParentWnd;
        bool bAnswered;
    };

    CFileDialogScript();
    ~CFileDialogScript();
    CFileDialogScript(const CFileDialogScript&) = delete;
    CFileDialogScript& operator=(const CFileDialogScript&) = delete;

    void ChoosePath(const CString& strPath) { m_answers.emplace_back(strPath); }
    void Cancel() { m_answers.emplace_back(std::nullopt); }
    const std::vector<Asked>& AskedDialogs() const { return m_asked; }
    void Clear() { m_asked.clear(); }

    static CFileDialogScript* Active();
    // The scripted path, or nothing for a cancel.
    std::optional<CString> Take(const CFileDialog& dialog);

private:
    std::deque<std::optional<CString>> m_answers;
    std::vector<Asked> m_asked;
    CFileDialogScript* m_pPrevious;
};
