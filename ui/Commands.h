// The main window's commands as the keys, the context menu, the help and a screen reader know
// them: one table, in the order the context menu lists them, each with its name (its access key
// after the &) and its keys. A command added here is on the menu and in the test that the help
// lists every key; its handler goes in CMainWnd::RunCommand.
//
// Shift with the loop keys z to m adds loops 0 to 6 as layers or takes them out
// (MainWndKeyboard.cpp).
//
// Any thread: the table is constant.
#pragma once

#include <span>

enum class ECommand {
    NewSong,
    OpenSong,
    SaveSong,
    MidiSettings,
    Help,
    Close,
    PlayOrStop,
    Stop,
    ToggleLayer,
    LoopChannel,
    Record,
    TempoUp,
    TempoDown,
    ProgramUp,
    ProgramDown,
    LongerLoop,
    ShorterLoop,
    PreviousLoop,
    NextLoop,
    InsertLoop,
    DeleteLoop,
    CopyLoop,
    PasteLoop,
    Undo,
    Redo,
};

struct CommandInfo {
    ECommand command;
    // As the menu shows it, & before the access key.
    const char* pszName;
    // The keys in QKeySequence's portable text: the first is shown in the menu; "" for none.
    const char* pszKeys;
    const char* pszOtherKeys;
    // Whether a separator comes before it in the menu.
    bool bGroupStart;
};

std::span<const CommandInfo> Commands();
const CommandInfo& CommandOf(ECommand command);
