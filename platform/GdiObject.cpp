/*
 * Clears the created mark, so a repeated delete returns FALSE.
 */
#include "platform/GdiObject.h"

BOOL CGdiObject::DeleteObject() {
    if (!m_bCreated)
        return FALSE;
    m_bCreated = false;
    return TRUE;
}
