/*
 * Turns the recording settings into named integer entries and back, through the reader and writer
 * the caller passes in. Each entry is checked against its own range when read, so a bad one costs
 * only its own field; writing stores the values as they are, unchecked.
 */
#include "core/RecordSettings.h"

namespace {

constexpr int kMinChannel = 1;
constexpr int kMaxChannel = 16;
constexpr int kMaxDataByte = 127;

constexpr const char* kMode = "Mode";
constexpr const char* kCountIn = "CountIn";
constexpr const char* kMetronome = "Metronome";
constexpr const char* kMetronomeChannel = "MetronomeChannel";
constexpr const char* kClickNote = "ClickNote";
constexpr const char* kAccentNote = "AccentNote";
constexpr const char* kControlNote = "ControlNote";
constexpr const char* kControlCC = "ControlCC";

// The entry's value when it lies in nMin to nMax, else nDefault.
int ReadInRange(const SettingReader& read, const char* pszEntry, int nDefault, int nMin, int nMax) {
    // The default serves twice, for an entry the reader cannot find and for a value out of range,
    // which is not clamped: a count-in of 5 becomes 1, not 2.
    const int nValue = read(pszEntry, nDefault);
    return nValue >= nMin && nValue <= nMax ? nValue : nDefault;
}

// A control: none (kNoControl) or a data byte.
int ReadControl(const SettingReader& read, const char* pszEntry) {
    // kNoControl is -1, just below the lowest data byte, so one range from -1 to 127 covers both
    // cases.
    return ReadInRange(read, pszEntry, RecordSettings::kNoControl, RecordSettings::kNoControl,
                       kMaxDataByte);
}

} // namespace

RecordSettings ReadRecordSettings(const SettingReader& read) {
    const RecordSettings defaults;
    RecordSettings settings;
    // The range is checked before the cast, so no number without an enumerator gets into the enum.
    // A mode added after OnePass needs this upper bound moved, or it reads back as the default.
    settings.mode = static_cast<TakeMode>(ReadInRange(read, kMode, static_cast<int>(defaults.mode),
                                                      static_cast<int>(TakeMode::Merge),
                                                      static_cast<int>(TakeMode::OnePass)));
    settings.nCountInBars =
        ReadInRange(read, kCountIn, defaults.nCountInBars, 0, RecordSettings::kMaxCountInBars);
    settings.metronome = static_cast<MetronomeMode>(
        ReadInRange(read, kMetronome, static_cast<int>(defaults.metronome),
                    static_cast<int>(MetronomeMode::Off), static_cast<int>(MetronomeMode::Always)));
    settings.nMetronomeChannel =
        ReadInRange(read, kMetronomeChannel, defaults.nMetronomeChannel, kMinChannel, kMaxChannel);
    settings.nClickNote = ReadInRange(read, kClickNote, defaults.nClickNote, 0, kMaxDataByte);
    settings.nAccentNote = ReadInRange(read, kAccentNote, defaults.nAccentNote, 0, kMaxDataByte);
    settings.nControlNote = ReadControl(read, kControlNote);
    settings.nControlCC = ReadControl(read, kControlCC);
    return settings;
}

void WriteRecordSettings(const RecordSettings& settings, const SettingWriter& write) {
    // Enums are stored as their numbers, so renumbering them would change what saved files mean.
    write(kMode, static_cast<int>(settings.mode));
    write(kCountIn, settings.nCountInBars);
    write(kMetronome, static_cast<int>(settings.metronome));
    write(kMetronomeChannel, settings.nMetronomeChannel);
    write(kClickNote, settings.nClickNote);
    write(kAccentNote, settings.nAccentNote);
    write(kControlNote, settings.nControlNote);
    write(kControlCC, settings.nControlCC);
}
