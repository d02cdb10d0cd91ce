// A DC on a window's whole client area, for drawing outside a paint: what it draws stays on the
// window's surface and is shown at once. User-interface thread only.
#pragma once

#include "platform/windowing/DC.h"

class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* pWnd);
    ~CClientDC() override;
};
