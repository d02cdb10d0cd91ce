#include "ui/Commands.h"

#include <algorithm>
#include <array>

namespace {

// The desktop's own keys where it has them (New, Open, Save, Quit, Preferences, Help, Undo,
// Redo); Space plays or stops and Escape stops, as in other players, and Ctrl+R arms recording;
// the panel's pairs on keys that come in pairs.
constexpr std::array<CommandInfo, 25> kCommands{{
    {ECommand::NewSong, "&New song", "Ctrl+N", "", false},
    {ECommand::OpenSong, "&Open song...", "Ctrl+O", "", false},
    {ECommand::SaveSong, "&Save song...", "Ctrl+S", "", false},
    {ECommand::PlayOrStop, "Pla&y or stop", "Space", "", true},
    {ECommand::Stop, "S&top", "Esc", "", false},
    {ECommand::ToggleLayer, "&Join or leave as a layer", "Shift+Space", "", false},
    {ECommand::LoopChannel, "Channel and program o&f the loop...", "Ctrl+L", "", false},
    {ECommand::Record, "Record &from the input", "Ctrl+R", "", false},
    {ECommand::TempoUp, "Tempo u&p", "+", "=", true},
    {ECommand::TempoDown, "Tempo do&wn", "-", "", false},
    {ECommand::ProgramUp, "Pro&gram up", "]", "", false},
    {ECommand::ProgramDown, "Program &down", "[", "", false},
    {ECommand::LongerLoop, "A bar &more", "Ctrl+Right", "", true},
    {ECommand::ShorterLoop, "A bar &less", "Ctrl+Left", "", false},
    {ECommand::PreviousLoop, "Pre&vious loop", "PgUp", "", true},
    {ECommand::NextLoop, "Ne&xt loop", "PgDown", "", false},
    {ECommand::InsertLoop, "&Insert a loop", "Ins", "", false},
    {ECommand::DeleteLoop, "D&elete the loop", "Del", "", false},
    {ECommand::CopyLoop, "&Copy the loop", "Ctrl+C", "", true},
    {ECommand::PasteLoop, "P&aste the loop", "Ctrl+V", "", false},
    {ECommand::Undo, "&Undo", "Ctrl+Z", "", false},
    {ECommand::Redo, "&Redo", "Ctrl+Shift+Z", "Ctrl+Y", false},
    {ECommand::MidiSettings, "MIDI setti&ngs...", "Ctrl+,", "", true},
    {ECommand::Help, "&Help", "F1", "", false},
    {ECommand::Close, "&Quit", "Ctrl+Q", "", true},
}};

} // namespace

std::span<const CommandInfo> Commands() {
    return kCommands;
}

const CommandInfo& CommandOf(ECommand command) {
    return *std::find_if(kCommands.begin(), kCommands.end(),
                         [command](const CommandInfo& info) { return info.command == command; });
}
