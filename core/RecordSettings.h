// How recording from the input goes: the take mode, the count-in before a start, the metronome
// and the control that arms recording from the instrument; and how they are kept in the settings
// file's [Record] section, where any value out of its range (a file edited by hand) is taken as
// the default.
//
// Any thread: plain values.
#pragma once

#include <cstdint>
#include <functional>

// What a take does to the loop. Merge adds the notes played (a note replaces what was in its
// cell); Replace clears every row of each step the loop passes while recording, so that a pass
// rewrites the loop; OnePass records the next whole pass from its first step as Merge does, then
// stops recording and plays on.
enum class TakeMode : std::uint8_t { Merge = 0, Replace = 1, OnePass = 2 };

// When the metronome clicks while a loop plays: never, while recording is armed, or always. The
// count-in clicks whatever the choice.
enum class MetronomeMode : std::uint8_t { Off = 0, WhileArmed = 1, Always = 2 };

struct RecordSettings {
    static constexpr int kNoControl = -1;
    static constexpr int kMaxCountInBars = 2;
    // General MIDI's percussion channel and two of its sounds: side stick and high wood block.
    static constexpr int kDefaultMetronomeChannel = 10;
    static constexpr int kDefaultClickNote = 37;
    static constexpr int kDefaultAccentNote = 76;

    TakeMode mode = TakeMode::Merge;
    int nCountInBars = 1; // 0 to kMaxCountInBars
    MetronomeMode metronome = MetronomeMode::WhileArmed;
    int nMetronomeChannel = kDefaultMetronomeChannel; // 1 to 16
    int nClickNote = kDefaultClickNote;               // every beat
    int nAccentNote = kDefaultAccentNote;             // the first beat of a bar
    // The note, or the controller, on the input channel that arms and disarms recording;
    // kNoControl for none.
    int nControlNote = kNoControl;
    int nControlCC = kNoControl;

    bool operator==(const RecordSettings&) const = default;
};

// The section of the settings file, and a way to read and write one of its entries: reading
// gives nDefault for an entry that is not there or not a number.
inline constexpr const char* kRecordSettingsSection = "Record";
using SettingReader = std::function<int(const char* pszEntry, int nDefault)>;
using SettingWriter = std::function<void(const char* pszEntry, int nValue)>;

RecordSettings ReadRecordSettings(const SettingReader& read);
void WriteRecordSettings(const RecordSettings& settings, const SettingWriter& write);
