// Icons from the program's resources. User-interface thread only.
#pragma once

#include "platform/system/WinTypes.h"

struct HICON__;
using HICON = HICON__*;

constexpr WPARAM ICON_SMALL = 0;
constexpr WPARAM ICON_BIG = 1;

// The icon resource with this number (:/icon/<id>), kept for the life of the process; null when
// there is none.
HICON AfxLoadIcon(UINT nIDResource);
