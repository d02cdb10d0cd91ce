// The settings, read into the sequencer when the window is made and written back from it when
// the window goes. A value outside its range (the file edited by hand) is the setting's default.
#include "ui/MainWnd.h"

#include "midi/DeviceNames.h"
#include "ui/Settings.h"

namespace {

constexpr int kMinChannel = 1;
constexpr int kMaxChannel = 16;
constexpr int kMaxDataByte = 127;

constexpr IntSetting kOutputDevice{"MIDI", "OutputDevice", 0, 0};
constexpr IntSetting kInputDevice{"MIDI", "InputDevice", 0, 0};
constexpr IntSetting kOutputChannel{"MIDI", "OutputChannel", 1, kMinChannel, kMaxChannel};
constexpr IntSetting kInputChannel{"MIDI", "InputChannel", 1, kMinChannel, kMaxChannel};
constexpr IntSetting kTempo{"Settings", "Tempo", CSequencer::kDefaultTempo, kMinTempo, kMaxTempo};
constexpr IntSetting kProgram{"Settings", "Program", 0, 0, kMaxDataByte};
constexpr IntSetting kStartNote{"Settings", "StartNote", 0, 0, kMaxDataByte};
// The note that adds loop 0 as a layer; -1 (the default): no layer notes.
constexpr IntSetting kLayerNote{"Settings", "LayerNote", InputRules::kNoLayerNote,
                                InputRules::kNoLayerNote, kMaxDataByte};
constexpr IntSetting kEcho{"Settings", "Echo", 0, 0, 1};
// Sync with other gear: 0 off, 1 on.
constexpr IntSetting kSendClock{"MIDI", "SendClock", 0, 0, 1};
constexpr IntSetting kFollowClock{"MIDI", "FollowClock", 0, 0, 1};
// JACK's transport as TransportMode: 0 off, 1 follow, 2 lead.
constexpr IntSetting kJackTransport{"MIDI", "JackTransport", 0, 0,
                                    static_cast<int>(TransportMode::Lead)};
// Ableton Link: 0 off, 1 on.
constexpr IntSetting kLink{"MIDI", "Link", 0, 0, 1};
// Beside the indexes: the devices' names, by which a device is found again when the list has
// changed (a port added on a sound server moves the others). Files without them use the index.
constexpr TextSetting kOutputDeviceName{"MIDI", "OutputDeviceName"};
constexpr TextSetting kInputDeviceName{"MIDI", "InputDeviceName"};
// The songs opened or saved lately, newest first, one a value: Recent/1, Recent/2, ...
constexpr const char* kRecentSection = "Recent";

std::string RecentEntry(int i) {
    return std::to_string(i + 1);
}

} // namespace

// The devices are opened as they are read, output first.
void CMainWnd::ReadSettings() {
    m_bSettingsRead = true;
    const CSettings settings;
    CSequencer& seq = m_sequencer;
    seq.SetOutChannel(settings.Read(kOutputChannel));
    seq.SetInChannel(settings.Read(kInputChannel));
    seq.SetTempo(settings.Read(kTempo));
    seq.SetProgram(settings.Read(kProgram));
    seq.SetStartNote(settings.Read(kStartNote));
    seq.SetLayerNote(settings.Read(kLayerNote));
    seq.SetEcho(settings.Read(kEcho) != 0);
    seq.SetSendClock(settings.Read(kSendClock) == 1);
    seq.SetFollowClock(settings.Read(kFollowClock) == 1);
    seq.SetJackTransport(static_cast<TransportMode>(settings.Read(kJackTransport)));
    seq.SetLink(settings.Read(kLink) == 1);
    // Recording's, each checked by the sequencer's own rules of the section.
    seq.SetRecording(ReadRecordSettings([&](const char* pszEntry, int nDefault) {
        return settings.Read(IntSetting{kRecordSettingsSection, pszEntry, nDefault});
    }));
    // Found by name once the MIDI system has said what it has: at once, or when it answers.
    seq.ChooseMidiOut(settings.Read(kOutputDeviceName), settings.Read(kOutputDevice));
    seq.ChooseMidiIn(settings.Read(kInputDeviceName), settings.Read(kInputDevice));
    DrainEngineEvents();
    ShowTempoSource();
}

void CMainWnd::WriteSettings() {
    CSettings settings;
    const CSequencer& seq = m_sequencer;
    settings.Write(kOutputDevice, seq.OutDevice());
    settings.Write(kInputDevice, seq.InDevice());
    settings.Write(kOutputChannel, seq.OutChannel());
    settings.Write(kInputChannel, seq.InChannel());
    settings.Write(kTempo, seq.Tempo());
    settings.Write(kProgram, seq.Program());
    settings.Write(kStartNote, seq.StartNote());
    settings.Write(kLayerNote, seq.LayerNote());
    settings.Write(kEcho, seq.Echo() ? 1 : 0);
    settings.Write(kSendClock, seq.SendClock() ? 1 : 0);
    settings.Write(kFollowClock, seq.FollowClock() ? 1 : 0);
    settings.Write(kJackTransport, static_cast<int>(seq.JackTransport()));
    settings.Write(kLink, seq.UsesLink() ? 1 : 0);
    WriteRecordSettings(seq.Recording(), [&](const char* pszEntry, int nValue) {
        settings.Write(IntSetting{kRecordSettingsSection, pszEntry, 0}, nValue);
    });
    settings.Write(kOutputDeviceName, seq.OutDeviceName());
    settings.Write(kInputDeviceName, seq.InDeviceName());
}

std::vector<std::string> CMainWnd::RecentSongs() const {
    const CSettings settings;
    std::vector<std::string> songs;
    for (int i = 0; i < kRecentSongs; ++i) {
        const std::string strEntry = RecentEntry(i);
        const std::string strPath = settings.Read(TextSetting{kRecentSection, strEntry.c_str()});
        if (!strPath.empty())
            songs.push_back(strPath);
    }
    return songs;
}

// Kept in the settings at once, so that another start finds it even after a crash. The names
// are the file system's bytes, kept as the settings' text in its own encoding.
void CMainWnd::RememberRecentSong(const std::string& strPath) {
    std::vector<std::string> songs = RecentSongs();
    std::erase(songs, strPath);
    songs.insert(songs.begin(), strPath);
    CSettings settings;
    for (int i = 0; i < kRecentSongs; ++i) {
        const std::string strEntry = RecentEntry(i);
        settings.Write(TextSetting{kRecentSection, strEntry.c_str()},
                       i < static_cast<int>(songs.size()) ? songs[i] : std::string());
    }
}
