// The MIDI systems the program can take its devices from, in order of preference. The first entry
// whose maker gives a backend serves the whole run; a maker gives none when its system cannot be
// reached. A new backend is one file and one line here.
#include "platform/system/JackMidiBackend.h"
#include "platform/system/MidiBackend.h"
#include "platform/system/RcuCell.h"
#include "platform/system/RtMidiBackend.h"
#include "platform/system/SynthFirstBackend.h"

#include <mutex>
#include <utility>

namespace {

std::mutex g_backendMutex;
std::shared_ptr<IMidiBackend> g_pBackend;
// Read by whichever backend thread reports; replaced on the user-interface thread.
CRcuCell<IMidiSystemListener, CNotOwned> g_systemListener;

// The client name asked for, on a system that names clients.
using MakeMidiBackendFn = std::shared_ptr<IMidiBackend> (*)(const std::string& clientName);

constexpr MakeMidiBackendFn kMidiBackends[] = {
    // A running JACK server, natively: one client, and every message at its frame.
    [](const std::string& clientName) { return CJackMidiBackend::Make(clientName); },
    // RtMidi: the ALSA sequencer (a JACK server that starts later still reaches it). Last: it
    // always answers, with no devices when neither system is there.
    [](const std::string&) { return CRtMidiBackend::Make(); },
};

// Set at start, before any backend is made; read on the user-interface thread.
std::string g_clientName = CJackMidiBackend::kClientName;

std::shared_ptr<IMidiBackend> FirstReachableBackend() {
    for (MakeMidiBackendFn pfnMake : kMidiBackends) {
        if (auto pBackend = pfnMake(g_clientName))
            return pBackend;
    }
    return nullptr;
}

} // namespace

std::optional<std::string> MidiClientNameFault(const std::string& name) {
    if (name.empty())
        return "the client name is empty";
    if (name.size() > CJackMidiBackend::kMaxClientNameBytes)
        return "the client name is longer than " +
               std::to_string(CJackMidiBackend::kMaxClientNameBytes) + " bytes";
    // A port's full name is the client's, a colon and the port's.
    if (name.find(':') != std::string::npos)
        return "the client name holds a colon";
    return std::nullopt;
}

void SetMidiClientName(std::string name) {
    g_clientName = std::move(name);
}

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

void ReportMidiDevicesChanged() {
    const CRcuCell<IMidiSystemListener, CNotOwned>::CRead listener(g_systemListener);
    if (listener.Get())
        listener->OnMidiDevicesChanged();
}

int IMidiBackend::RequestOutput(int nIndex, IDeviceOpenListener& listener) {
    const int nHandle = OpenOutput(nIndex);
    listener.OnDeviceOpenDone(nHandle < 0 ? nHandle : 0);
    return nHandle;
}

int IMidiBackend::RequestInput(int nIndex, IMidiInputSink* pSink, IDeviceOpenListener& listener) {
    int nHandle = OpenInput(nIndex, pSink);
    // A device that opens but will not start delivers nothing: it counts as refused.
    if (nHandle >= 0 && !StartInput(nHandle)) {
        CloseInput(nHandle);
        nHandle = kOutputRefused;
    }
    listener.OnDeviceOpenDone(nHandle < 0 ? nHandle : 0);
    return nHandle;
}
