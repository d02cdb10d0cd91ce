// The base of brushes, pens, regions and palettes: an object that exists once created and until
// deleted. A DC keeps a pointer to what is selected into it, so an object must outlive its
// selection. User-interface thread only.
#pragma once

#include "platform/windowing/GdiTypes.h"

class CGdiObject {
public:
    CGdiObject() = default;
    virtual ~CGdiObject() = default;
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    // Non-null while the object exists; a DC does not select an object without one.
    const void* GetSafeHandle() const { return m_bCreated ? this : nullptr; }

protected:
    void SetCreated(bool bCreated) { m_bCreated = bCreated; }

private:
    bool m_bCreated = false;
};
