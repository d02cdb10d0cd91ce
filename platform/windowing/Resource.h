// The program's resources, found by type and name in the Qt resource system at ":/<type>/<name>"
// (":/VeskBitmap/MainScreen"); a numbered resource is ":/<type>/<number>". The locked bytes stay
// valid for the life of the process, as the loaders expect. Nothing is ever freed.
//
// User-interface thread only.
#pragma once

#include "platform/system/WinTypes.h"

#include <cstdint>

struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
struct HRSRC__;
using HRSRC = HRSRC__*;
using HGLOBAL = const void*;

inline bool IS_INTRESOURCE(const char* lpsz) {
    return reinterpret_cast<std::uintptr_t>(lpsz) <= 0xFFFF;
}

// The module is the program itself whatever hModule says (null included). Null when there is no
// such resource.
HRSRC FindResource(HMODULE hModule, const char* lpName, const char* lpType);
HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo);
const void* LockResource(HGLOBAL hResData);
DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo);
