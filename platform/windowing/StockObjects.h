// The stock brushes and pens (WHITE_BRUSH ... NULL_PEN): objects that always exist and are never
// deleted. User-interface thread only.
#pragma once

#include "platform/windowing/GdiObject.h"

// The stock object of that index, or null for an index that names none.
CGdiObject* GetStockObject(int nIndex);
