/*
 * Keeps one window handle in an atomic, whose release store pairs with the acquire load.
 */
#include "platform/system/AppMainWnd.h"

#include <atomic>

namespace {
std::atomic<HWND> g_hMainWnd{nullptr};
} // namespace

HWND AfxGetMainWndHandle() {
    return g_hMainWnd.load(std::memory_order_acquire);
}

void AfxSetMainWndHandle(HWND hWnd) {
    g_hMainWnd.store(hWnd, std::memory_order_release);
}
