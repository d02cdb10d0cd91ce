// The [Record] section of the settings file: each entry read in its range, any other value (a file
// edited by hand) taken as the default, and what is written read back the same.
#include "core/RecordSettings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using Entries = std::map<std::string, int>;

// Runs the reader on a map in place of a settings file. An entry not in the map gives back the
// default the reader passed in, as a file without that entry would.
RecordSettings Read(const Entries& entries) {
    return ReadRecordSettings([&](const char* pszEntry, int nDefault) {
        const auto found = entries.find(pszEntry);
        return found == entries.end() ? nDefault : found->second;
    });
}

// The name becomes part of the test's name, so it has to be unique and made of letters and digits
// only.
struct ReadCase {
    const char* name;
    Entries entries;
    RecordSettings expected;
};

// Starts from the defaults and lets the caller change some fields, so an expected value spells out
// only what differs. The callable must take the settings by reference, or its changes would be
// lost with its copy.
RecordSettings With(auto change) {
    RecordSettings settings;
    change(settings);
    return settings;
}

class RecordSettingsRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(RecordSettingsRead, EachValueInItsRangeElseTheDefault) {
    EXPECT_EQ(Read(GetParam().entries), GetParam().expected);
}

// Values just outside a range must give the default and not the nearest limit: channel 0 or 17
// does not become 1 or 16. The control note is tested with -2 because -1 is a valid value there,
// meaning no control.
INSTANTIATE_TEST_SUITE_P(Values, RecordSettingsRead,
                         ::testing::Values(ReadCase{"NoneAreTheDefaults", {}, RecordSettings{}},
                                           ReadCase{"EveryOneSet",
                                                    {{"Mode", 2},
                                                     {"CountIn", 0},
                                                     {"Metronome", 2},
                                                     {"MetronomeChannel", 16},
                                                     {"ClickNote", 0},
                                                     {"AccentNote", 127},
                                                     {"ControlNote", 64},
                                                     {"ControlCC", 0}},
                                                    With([](RecordSettings& s) {
                                                        // Mode 2 is the highest value accepted; 3 is already
                                                        // out of range in a later case.
                                                        s.mode = TakeMode::OnePass;
                                                        // Zero is a value like the others here and must not
                                                        // be taken for a missing entry; the click note and
                                                        // the controller below are set to 0 for the same
                                                        // reason.
                                                        s.nCountInBars = 0;
                                                        s.metronome = MetronomeMode::Always;
                                                        // Channels are counted from 1, so 16 is the top of
                                                        // the range and 0 lies below it.
                                                        s.nMetronomeChannel = 16;
                                                        s.nClickNote = 0;
                                                        s.nAccentNote = 127;
                                                        s.nControlNote = 64;
                                                        s.nControlCC = 0;
                                                    })},
                                           ReadCase{"BelowTheirRanges",
                                                    {{"Mode", -1},
                                                     {"CountIn", -1},
                                                     {"Metronome", -1},
                                                     {"MetronomeChannel", 0},
                                                     {"ClickNote", -1},
                                                     {"AccentNote", -5},
                                                     {"ControlNote", -2},
                                                     {"ControlCC", -100}},
                                                    RecordSettings{}},
                                           ReadCase{"AboveTheirRanges",
                                                    {{"Mode", 3},
                                                     {"CountIn", 3},
                                                     {"Metronome", 3},
                                                     {"MetronomeChannel", 17},
                                                     {"ClickNote", 128},
                                                     {"AccentNote", 1000},
                                                     {"ControlNote", 128},
                                                     {"ControlCC", 255}},
                                                    RecordSettings{}},
                                           ReadCase{"OneBadOneGood",
                                                    {{"Mode", 7}, {"CountIn", 2}},
                                                    With([](RecordSettings& s) {
                                                        // Each entry is judged by itself: Mode 7 falls back
                                                        // to its default, while the valid CountIn beside it
                                                        // is still taken.
                                                        s.nCountInBars = 2;
                                                    })}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Writes into a map and reads the same map back, so the writer and the reader must agree on the
// entry names and on the number each mode is stored as.
TEST(RecordSettingsWrite, WhatIsWrittenReadsBackTheSame) {
    RecordSettings settings;
    settings.mode = TakeMode::Replace;
    settings.nCountInBars = 2;
    settings.metronome = MetronomeMode::Off;
    // The channel, the notes and the controller all get different numbers, so a value stored under
    // the wrong entry shows up in the comparison.
    settings.nMetronomeChannel = 3;
    settings.nClickNote = 42;
    settings.nAccentNote = 81;
    settings.nControlNote = RecordSettings::kNoControl;
    settings.nControlCC = 64;
    Entries written;
    // emplace does not overwrite and reports false for a key already there, so an entry written
    // twice fails here instead of hiding behind the later value.
    WriteRecordSettings(settings, [&](const char* pszEntry, int nValue) {
        EXPECT_TRUE(written.emplace(pszEntry, nValue).second) << pszEntry << " twice";
    });
    // One entry for each of the eight fields set above; a field the writer left out would
    // otherwise read back as its default and could go unnoticed if the two were equal.
    EXPECT_EQ(written.size(), 8u);
    // No control is written out as -1, not left out, so that reading gives back that choice and
    // not whatever the default is.
    EXPECT_EQ(written.at("ControlNote"), -1);
    EXPECT_EQ(Read(written), settings);
}

} // namespace
