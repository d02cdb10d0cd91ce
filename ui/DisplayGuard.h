// A start that finds no display to open the window on ends with one line on standard error and
// status 1 (CCommandLine::kCannotStart), in place of the toolkit's abort and its lines of advice.
// Made just before the application object and let go of once it is there: meanwhile what the
// toolkit says is held back, and said once it has started.
//
// The program's main thread, around the application object's construction.
#pragma once

#include <QtGlobal>

class CDisplayGuard {
public:
    CDisplayGuard();
    ~CDisplayGuard();
    CDisplayGuard(const CDisplayGuard&) = delete;
    CDisplayGuard& operator=(const CDisplayGuard&) = delete;

private:
    QtMessageHandler m_pfnPrevious;
};
