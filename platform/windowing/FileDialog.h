// The file dialog for choosing a song to open or a name to save under: the toolkit's, or the
// presenter installed in its place (FileDialogPresenter.h). User-interface thread only.
#pragma once

#include "platform/system/CString.h"
#include "platform/system/WinTypes.h"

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
    // for a presenter to see.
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
