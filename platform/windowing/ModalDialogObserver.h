// Who is told of each dialog as it goes modal: just before DoModal's loop starts, with the window
// made and its fields in its controls (a dialog ended by OnInitDialog never goes modal). The
// window shows as the loop starts, so one that acts on the dialog queues the work on the window,
// to run inside the loop. The program installs none: the dialog waits for the user alone.
//
// User-interface thread only.
#pragma once

class CDialog;

class IModalDialogObserver {
public:
    virtual void OnModalLoopStart(CDialog& dlg) = 0;

protected:
    ~IModalDialogObserver() = default;
};

// Makes pObserver the one told, null none, and returns the one told until now, so that it can be
// put back.
IModalDialogObserver* SetModalDialogObserver(IModalDialogObserver* pObserver);
