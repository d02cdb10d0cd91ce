// Modal message boxes with the application title as caption, shown by the toolkit or by the
// presenter installed in its place (MessageBoxPresenter.h). User-interface thread only.
#pragma once

#include "platform/system/WinTypes.h"

#include <string>

// Shows the box and returns the button pressed (IDOK, IDYES, IDNO).
int AfxMessageBox(const std::string& text, UINT nType = MB_OK);
