// A window for MIDI input tests: registered with the window registry, it records every message
// it is sent, with the thread that handled it. PumpUntil plays the user-interface thread's part:
// it waits on the posted-message wake-up and dispatches.
#pragma once

#include "platform/system/MessageTarget.h"
#include "platform/system/PostQueue.h"
#include "platform/system/WindowRegistry.h"
#include "support/system/PumpPosted.h"

#include <chrono>
#include <cstddef>
#include <thread>
#include <vector>

class CInputWindow final : public IMessageTarget {
public:
    struct Received {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        std::thread::id thread;
    };

    CInputWindow() : m_hWnd(CWindowRegistry::Instance().Register(this)) {}
    ~CInputWindow() { CWindowRegistry::Instance().Unregister(m_hWnd); }
    CInputWindow(const CInputWindow&) = delete;
    CInputWindow& operator=(const CInputWindow&) = delete;

    HWND Handle() const { return m_hWnd; }
    const std::vector<Received>& ReceivedMessages() const { return m_received; }
    // Just the packed messages, in the order they arrived.
    std::vector<DWORD> Packed() const {
        std::vector<DWORD> out;
        for (const Received& r : m_received)
            out.push_back(static_cast<DWORD>(r.lParam));
        return out;
    }

    LRESULT OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        m_received.push_back({message, wParam, lParam, std::this_thread::get_id()});
        return 0;
    }

    // Dispatches posted messages until this window holds at least n, or the time is up (a loose
    // bound for a shared machine). False when the time ran out.
    bool PumpUntil(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        constexpr int kPollMs = 10;
        return PumpPostedUntil([&] { return m_received.size() >= n; }, timeout, kPollMs);
    }

private:
    HWND m_hWnd;
    std::vector<Received> m_received;
};
