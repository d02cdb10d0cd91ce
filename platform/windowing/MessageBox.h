// Modal message boxes with the application title as caption, shown by the toolkit or by the
// presenter installed in its place (MessageBoxPresenter.h). User-interface thread only.
#pragma once

#include "platform/system/WinTypes.h"

#include <string>

// Shows the box and returns the button pressed (IDOK, IDYES, IDNO, or IDCANCEL for
// MB_YESNOCANCEL's third button and for Escape there).
int AfxMessageBox(const std::string& text, UINT nType = MB_OK);

// What a question's Yes and No buttons say instead ("Save" and "Discard"), so that each answer
// reads as what it does.
struct MessageBoxLabels {
    const char* pszYes;
    const char* pszNo;
};
int AfxMessageBox(const std::string& text, UINT nType, const MessageBoxLabels& labels);
