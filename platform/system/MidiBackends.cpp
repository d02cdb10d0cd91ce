// The MIDI systems the program can take its devices from, in order of preference. The first entry
// whose maker gives a backend serves the whole run; a maker gives none when its system cannot be
// reached. A new backend is one file and one line here.
#include "platform/system/JackMidiBackend.h"
#include "platform/system/MidiBackend.h"
#include "platform/system/RcuCell.h"
#include "platform/system/RtMidiBackend.h"
#include "platform/system/SynthFirstBackend.h"

#include <mutex>

namespace {

std::mutex g_backendMutex;
std::shared_ptr<IMidiBackend> g_pBackend;
// Read by whichever backend thread reports; replaced on the user-interface thread.
CRcuCell<IMidiSystemListener, CNotOwned> g_systemListener;

using MakeMidiBackendFn = std::shared_ptr<IMidiBackend> (*)();

constexpr MakeMidiBackendFn kMidiBackends[] = {
    // A running JACK server, natively: one client, and every message at its frame.
    &CJackMidiBackend::Make,
    // RtMidi: the ALSA sequencer (a JACK server that starts later still reaches it). Last: it
    // always answers, with no devices when neither system is there.
    &CRtMidiBackend::Make,
};

std::shared_ptr<IMidiBackend> FirstReachableBackend() {
    for (MakeMidiBackendFn pfnMake : kMidiBackends) {
        if (auto pBackend = pfnMake())
            return pBackend;
    }
    return nullptr;
}

} // namespace

// The built-in synthesizer comes first whatever system serves the other devices, so the default
// output makes sound.
std::shared_ptr<IMidiBackend> MakeMidiBackend() {
    return std::make_shared<CSynthFirstBackend>(FirstReachableBackend());
}

std::shared_ptr<IMidiBackend> MidiBackend() {
    std::lock_guard lock(g_backendMutex);
    if (!g_pBackend)
        g_pBackend = MakeMidiBackend();
    return g_pBackend;
}

void SetMidiBackend(std::shared_ptr<IMidiBackend> pBackend) {
    std::lock_guard lock(g_backendMutex);
    g_pBackend = std::move(pBackend);
}

void SetMidiSystemListener(IMidiSystemListener* pListener) {
    g_systemListener.Swap(CRcuCell<IMidiSystemListener, CNotOwned>::Owner(pListener));
}

void RemoveMidiSystemListener(IMidiSystemListener* pListener) {
    if (g_systemListener.Get() != pListener)
        return;
    g_systemListener.Swap(nullptr);
    g_systemListener.Synchronize();
}

void ReportMidiSystemLost() {
    const CRcuCell<IMidiSystemListener, CNotOwned>::CRead listener(g_systemListener);
    if (listener.Get())
        listener->OnMidiSystemLost();
}
