/*
 * Puts the MIDI device calls and the timer resolution calls on top of one shared backend, which is
 * made on first use and guarded by a mutex. Opening a device allocates a handle record holding the
 * backend and its device number; the HMIDIOUT or HMIDIIN given to the caller is that record's
 * address. Output goes straight from the handle to the backend, while an input record is itself
 * the sink the backend calls, posting short messages to a window and passing sync messages to an
 * optional listener. A handle is valid from a successful open until its close, which deletes it.
 */
#include "platform/system/MMSystem.h"

#include "platform/system/EngineClock.h"
#include "platform/system/MidiBackend.h"
#include "platform/system/PostQueue.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

namespace {

constexpr UINT kFinestPeriodMs = 1;
constexpr UINT kCoarsestPeriodMs = 1000000;

std::mutex g_backendMutex;
std::shared_ptr<IMidiBackend> g_pBackend;
std::atomic<HWND> g_hMidiSystemLostWnd{nullptr};

// Holds its own share of the backend, so an open output keeps working on the backend it was opened
// with even after SetMidiBackend installs another.
struct MidiOutHandle {
    std::shared_ptr<IMidiBackend> pBackend;
    int nDevice;
};

// An open input: the sink that turns the backend's messages into posts to the receiver.
struct MidiInHandle final : IMidiInputSink {
    std::shared_ptr<IMidiBackend> pBackend;
    int nDevice = -1;
    HWND hWnd = nullptr;

    // The backend passes on only channel and common messages (ReceivedShortMessage), so each
    // becomes MM_MIM_DATA as it is; no buffers for long messages are ever queued.
    void OnShortMessage(DWORD dwMsg) override {
        if (hWnd)
            PostMessage(hWnd, MM_MIM_DATA, reinterpret_cast<WPARAM>(this),
                        static_cast<LPARAM>(dwMsg));
    }
    void OnSyncMessage(DWORD dwMsg) override {
        // Runs on the backend's input thread, so it calls the listener directly instead of
        // posting; the acquire pairs with the release in midiInSetRealTimeInput, making the
        // listener's earlier setup visible here.
        if (IRealTimeInput* pInput = pRealTime.load(std::memory_order_acquire))
            pInput->OnRealTimeMessage(dwMsg);
    }

    std::atomic<IRealTimeInput*> pRealTime{nullptr};
};

bool IsTimerPeriod(UINT uPeriod) {
    return uPeriod >= kFinestPeriodMs && uPeriod <= kCoarsestPeriodMs;
}

// Creation happens under the lock, so two first callers cannot make two backends. The caller gets
// its own reference, which outlives a replacement made meanwhile.
std::shared_ptr<IMidiBackend> Backend() {
    std::lock_guard lock(g_backendMutex);
    if (!g_pBackend)
        g_pBackend = MakeMidiBackend();
    return g_pBackend;
}

// Names are UTF-8; one too long for the record is cut before a character, never inside one.
void CopyName(const std::string& name, char (&dest)[kMaxPnameLen]) {
    constexpr unsigned char kContinuationMask = 0xC0;
    constexpr unsigned char kContinuationBits = 0x80;
    std::memset(dest, 0, sizeof dest);
    // One byte is kept for the terminator, so at most 31 are copied. If a two-byte character sits
    // at bytes 30 and 31, byte 31 is a continuation byte, the loop steps back to 30, and the whole
    // character is left out.
    std::size_t nLength = std::min(name.size(), sizeof dest - 1);
    if (nLength < name.size())
        while (nLength > 0 &&
               (static_cast<unsigned char>(name[nLength]) & kContinuationMask) == kContinuationBits)
            --nLength;
    std::memcpy(dest, name.data(), nLength);
}

} // namespace

IMidiBackend& MidiBackend() {
    return *Backend();
}

void SetMidiBackend(std::shared_ptr<IMidiBackend> pBackend) {
    std::lock_guard lock(g_backendMutex);
    g_pBackend = std::move(pBackend);
}

void SetMidiSystemLostWindow(HWND hWnd) {
    g_hMidiSystemLostWnd.store(hWnd);
}

HWND MidiSystemLostWindow() {
    return g_hMidiSystemLostWnd.load();
}

UINT midiOutGetNumDevs() {
    // A negative count is raised to 0 first, as the cast would turn it into a huge number of
    // devices.
    return static_cast<UINT>(std::max(0, Backend()->OutputCount()));
}

MMRESULT midiOutGetDevCapsA(UINT uDeviceID, MIDIOUTCAPSA* pCaps, UINT cbCaps) {
    if (!pCaps || cbCaps < sizeof(MIDIOUTCAPSA))
        return MMSYSERR_INVALPARAM;
    // Cleared before the lookup, so a bad index leaves an empty name in the record.
    std::memset(pCaps, 0, sizeof *pCaps);
    std::string name;
    if (!Backend()->OutputName(static_cast<int>(uDeviceID), name))
        return MMSYSERR_BADDEVICEID;
    CopyName(name, pCaps->szPname);
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutOpen(HMIDIOUT* phmo, UINT uDeviceID, DWORD_PTR, DWORD_PTR, DWORD) {
    if (!phmo)
        return MMSYSERR_INVALPARAM;
    *phmo = nullptr;
    auto pBackend = Backend();
    // Compared unsigned, so an index such as 0xFFFFFFFF is refused here and never reaches the
    // backend as -1.
    if (uDeviceID >= static_cast<UINT>(std::max(0, pBackend->OutputCount())))
        return MMSYSERR_BADDEVICEID;
    const int nDevice = pBackend->OpenOutput(static_cast<int>(uDeviceID));
    if (nDevice < 0)
        return MMSYSERR_ALLOCATED;
    *phmo = reinterpret_cast<HMIDIOUT>(new MidiOutHandle{std::move(pBackend), nDevice});
    return MMSYSERR_NOERROR;
}

IEngineClock* midiOutGetClock(HMIDIOUT hmo) {
    if (!hmo)
        return nullptr;
    auto* pHandle = reinterpret_cast<MidiOutHandle*>(hmo);
    // The clock belongs to the backend, not the handle; the caller gets a plain pointer and no
    // ownership.
    return pHandle->pBackend->OutputClock(pHandle->nDevice);
}

MMRESULT midiOutShortMsg(HMIDIOUT hmo, DWORD dwMsg) {
    if (!hmo)
        return MMSYSERR_INVALHANDLE;
    auto* pHandle = reinterpret_cast<MidiOutHandle*>(hmo);
    pHandle->pBackend->Send(pHandle->nDevice, dwMsg);
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutClose(HMIDIOUT hmo) {
    if (!hmo)
        return MMSYSERR_INVALHANDLE;
    auto* pHandle = reinterpret_cast<MidiOutHandle*>(hmo);
    // The device is closed while the record still holds its backend and number; afterwards the
    // handle must not be used again.
    pHandle->pBackend->CloseOutput(pHandle->nDevice);
    delete pHandle;
    return MMSYSERR_NOERROR;
}

UINT midiInGetNumDevs() {
    return static_cast<UINT>(std::max(0, Backend()->InputCount()));
}

MMRESULT midiInGetDevCapsA(UINT uDeviceID, MIDIINCAPSA* pCaps, UINT cbCaps) {
    if (!pCaps || cbCaps < sizeof(MIDIINCAPSA))
        return MMSYSERR_INVALPARAM;
    std::memset(pCaps, 0, sizeof *pCaps);
    std::string name;
    if (!Backend()->InputName(static_cast<int>(uDeviceID), name))
        return MMSYSERR_BADDEVICEID;
    CopyName(name, pCaps->szPname);
    return MMSYSERR_NOERROR;
}

MMRESULT midiInOpen(HMIDIIN* phmi, UINT uDeviceID, DWORD_PTR dwCallback, DWORD_PTR, DWORD fdwOpen) {
    if (!phmi)
        return MMSYSERR_INVALPARAM;
    *phmi = nullptr;
    auto pBackend = Backend();
    if (uDeviceID >= static_cast<UINT>(std::max(0, pBackend->InputCount())))
        return MMSYSERR_BADDEVICEID;
    auto* pHandle = new MidiInHandle;
    pHandle->pBackend = pBackend;
    // Set before OpenInput, because from that call on the backend has the sink and may use it on
    // another thread. Without CALLBACK_WINDOW it stays null and short messages are dropped.
    pHandle->hWnd = (fdwOpen & CALLBACK_WINDOW) ? reinterpret_cast<HWND>(dwCallback) : nullptr;
    pHandle->nDevice = pBackend->OpenInput(static_cast<int>(uDeviceID), pHandle);
    if (pHandle->nDevice < 0) {
        // The open failed and the caller's handle is still null, so the record is freed here.
        delete pHandle;
        return MMSYSERR_ALLOCATED;
    }
    *phmi = reinterpret_cast<HMIDIIN>(pHandle);
    return MMSYSERR_NOERROR;
}

MMRESULT midiInStart(HMIDIIN hmi) {
    if (!hmi)
        return MMSYSERR_INVALHANDLE;
    auto* pHandle = reinterpret_cast<MidiInHandle*>(hmi);
    return pHandle->pBackend->StartInput(pHandle->nDevice) ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
}

MMRESULT midiInSetRealTimeInput(HMIDIIN hmi, IRealTimeInput* pInput) {
    if (!hmi)
        return MMSYSERR_INVALHANDLE;
    reinterpret_cast<MidiInHandle*>(hmi)->pRealTime.store(pInput, std::memory_order_release);
    return MMSYSERR_NOERROR;
}

MMRESULT midiInClose(HMIDIIN hmi) {
    if (!hmi)
        return MMSYSERR_INVALHANDLE;
    auto* pHandle = reinterpret_cast<MidiInHandle*>(hmi);
    // The backend holds a raw pointer to this record as its sink, so it must let go of the device
    // before the record is deleted.
    pHandle->pBackend->CloseInput(pHandle->nDevice);
    delete pHandle;
    return MMSYSERR_NOERROR;
}

MMRESULT timeGetDevCaps(TIMECAPS* ptc, UINT cbtc) {
    if (!ptc || cbtc < sizeof(TIMECAPS))
        return TIMERR_NOCANDO;
    ptc->wPeriodMin = kFinestPeriodMs;
    return TIMERR_NOERROR;
}

MMRESULT timeBeginPeriod(UINT uPeriod) {
    // Only the range is checked: 1 and 1000000 pass, 0 and 1000001 do not.
    return IsTimerPeriod(uPeriod) ? TIMERR_NOERROR : TIMERR_NOCANDO;
}

MMRESULT timeEndPeriod(UINT uPeriod) {
    return IsTimerPeriod(uPeriod) ? TIMERR_NOERROR : TIMERR_NOCANDO;
}
