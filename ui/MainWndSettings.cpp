// The settings, read into the sequencer when the window is created and written back from it
// when the window goes.
#include "ui/MainWnd.h"

#include "midi/DeviceNames.h"
#include "platform/windowing/WinApp.h"

#include <algorithm>
#include <string>

namespace {

struct Setting {
    const char* pszSection;
    const char* pszEntry;
    int nDefault;
};
constexpr Setting kOutputDevice{"MIDI", "OutputDevice", 0};
constexpr Setting kInputDevice{"MIDI", "InputDevice", 0};
constexpr Setting kOutputChannel{"MIDI", "OutputChannel", 1};
constexpr Setting kInputChannel{"MIDI", "InputChannel", 1};
constexpr Setting kTempo{"Settings", "Tempo", CSequencer::kDefaultTempo};
constexpr Setting kProgram{"Settings", "Program", 0};
constexpr Setting kStartNote{"Settings", "StartNote", 0};
constexpr Setting kEcho{"Settings", "Echo", 0};
// Sync with other gear: 0 off, 1 on; anything else is taken as off.
constexpr Setting kSendClock{"MIDI", "SendClock", 0};
constexpr Setting kFollowClock{"MIDI", "FollowClock", 0};
// JACK's transport as TransportMode: 0 off, 1 follow, 2 lead; anything else is taken as off.
constexpr Setting kJackTransport{"MIDI", "JackTransport", 0};
// Ableton Link: 0 off, 1 on; anything else is taken as off.
constexpr Setting kLink{"MIDI", "Link", 0};
// Beside the indexes: the devices' names, by which a device is found again when the list has
// changed (a port added on a sound server moves the others). Files without them use the index.
struct TextSetting {
    const char* pszSection;
    const char* pszEntry;
};
constexpr TextSetting kOutputDeviceName{"MIDI", "OutputDeviceName"};
constexpr TextSetting kInputDeviceName{"MIDI", "InputDeviceName"};

constexpr int kMinChannel = 1;
constexpr int kMaxChannel = 16;
constexpr int kMaxDataByte = 127;

int ReadSetting(const Setting& setting) {
    CWinApp* pApp = AfxGetApp();
    return pApp ? pApp->GetProfileInt(setting.pszSection, setting.pszEntry, setting.nDefault)
                : setting.nDefault;
}

std::string ReadText(const TextSetting& setting) {
    CWinApp* pApp = AfxGetApp();
    return pApp ? pApp->GetProfileString(setting.pszSection, setting.pszEntry, {}) : std::string();
}

void WriteText(const TextSetting& setting, const std::string& value) {
    if (CWinApp* pApp = AfxGetApp())
        pApp->WriteProfileString(setting.pszSection, setting.pszEntry, value);
}

void WriteSetting(const Setting& setting, int nValue) {
    if (CWinApp* pApp = AfxGetApp())
        pApp->WriteProfileInt(setting.pszSection, setting.pszEntry, nValue);
}

// A value kept in the settings file may have been edited by hand: outside its range it is
// brought to the nearest end, so no tempo of 0 ever reaches the step period's division.
int InRange(int nValue, int nMin, int nMax) {
    return std::clamp(nValue, nMin, nMax);
}

// A device index past the devices there are now (or negative) falls back to the first device,
// the default, which is None when there are no devices.
int DeviceInRange(int nDevice, int nDevices) {
    return nDevice < 0 || nDevice > nDevices ? 0 : nDevice;
}

TransportMode TransportModeOf(int nValue) {
    switch (nValue) {
    case static_cast<int>(TransportMode::Follow):
        return TransportMode::Follow;
    case static_cast<int>(TransportMode::Lead):
        return TransportMode::Lead;
    default:
        return TransportMode::Off;
    }
}

} // namespace

// The devices are opened as they are read, output first.
void CMainWnd::ReadSettings() {
    CSequencer& seq = m_sequencer;
    seq.SetOutChannel(InRange(ReadSetting(kOutputChannel), kMinChannel, kMaxChannel));
    seq.SetInChannel(InRange(ReadSetting(kInputChannel), kMinChannel, kMaxChannel));
    const int nOutDevice =
        FindOutputDevice(ReadText(kOutputDeviceName),
                         DeviceInRange(ReadSetting(kOutputDevice), OutputDeviceCount()));
    const int nInDevice = FindInputDevice(
        ReadText(kInputDeviceName), DeviceInRange(ReadSetting(kInputDevice), InputDeviceCount()));
    seq.SetTempo(ReadSetting(kTempo));
    seq.SetProgram(InRange(ReadSetting(kProgram), 0, kMaxDataByte));
    seq.SetStartNote(InRange(ReadSetting(kStartNote), 0, kMaxDataByte));
    seq.SetEcho(ReadSetting(kEcho) != 0);
    seq.SetSendClock(ReadSetting(kSendClock) == 1);
    seq.SetFollowClock(ReadSetting(kFollowClock) == 1);
    seq.SetJackTransport(TransportModeOf(ReadSetting(kJackTransport)));
    seq.SetLink(ReadSetting(kLink) == 1);
    SelectMidiOut(nOutDevice);
    SelectMidiIn(nInDevice);
    ShowTempoSource();
}

void CMainWnd::WriteSettings() {
    const CSequencer& seq = m_sequencer;
    WriteSetting(kOutputDevice, seq.OutDevice());
    WriteSetting(kInputDevice, seq.InDevice());
    WriteSetting(kOutputChannel, seq.OutChannel());
    WriteSetting(kInputChannel, seq.InChannel());
    WriteSetting(kTempo, seq.Tempo());
    WriteSetting(kProgram, seq.Program());
    WriteSetting(kStartNote, seq.StartNote());
    WriteSetting(kEcho, seq.Echo() ? TRUE : FALSE);
    WriteSetting(kSendClock, seq.SendClock() ? 1 : 0);
    WriteSetting(kFollowClock, seq.FollowClock() ? 1 : 0);
    WriteSetting(kJackTransport, static_cast<int>(seq.JackTransport()));
    WriteSetting(kLink, seq.UsesLink() ? 1 : 0);
    WriteText(kOutputDeviceName, seq.OutDeviceName());
    WriteText(kInputDeviceName, seq.InDeviceName());
}
