// Who puts AfxMessageBox's question to the user and gives back the answer. The program installs
// none, and each box is the toolkit's modal message box; one installed in its place takes every
// box until the one before is put back.
//
// User-interface thread only.
#pragma once

#include "platform/system/WinTypes.h"

#include <string>

class IMessageBoxPresenter {
public:
    // The button pressed: IDOK, IDYES or IDNO, or IDCANCEL for a box that got no answer.
    virtual int Show(const std::string& text, UINT nType) = 0;

protected:
    ~IMessageBoxPresenter() = default;
};

// Makes pPresenter show the boxes, null the toolkit, and returns the one that showed them until
// now, so that it can be put back.
IMessageBoxPresenter* SetMessageBoxPresenter(IMessageBoxPresenter* pPresenter);
