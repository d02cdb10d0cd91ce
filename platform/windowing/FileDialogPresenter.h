// Who puts CFileDialog's choice to the user and gives back the path chosen. The program installs
// none, and each dialog is the toolkit's file dialog; one installed in its place takes every
// DoModal until the one before is put back.
//
// User-interface thread only.
#pragma once

#include "platform/system/CString.h"

#include <optional>

class CFileDialog;

class IFileDialogPresenter {
public:
    // The path chosen for the dialog as its fields describe it, or nothing for a cancel.
    virtual std::optional<CString> Choose(const CFileDialog& dialog) = 0;

protected:
    ~IFileDialogPresenter() = default;
};

// Makes pPresenter run the dialogs, null the toolkit, and returns the one that ran them until
// now, so that it can be put back.
IFileDialogPresenter* SetFileDialogPresenter(IFileDialogPresenter* pPresenter);
