/*
 * Settles in the constructor whether a window starts and, if not, which text and exit status take
 * its place. A conversion is recognised first and only stored; otherwise the arguments are walked
 * in order, options going to ReadOption and the rest collected as songs. Print and Refuse record
 * the outcome without writing it, and a false return ends the walk, so the first option that
 * decides the matter wins. RunWithoutWindow then converts or writes the recorded text.
 */
#include "ui/CommandLine.h"

#include "platform/system/MidiBackend.h"
#include "ui/ConvertCommand.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <span>
#include <string_view>
#include <utility>

#ifndef VX_VERSION
#error "VX_VERSION: the build gives the program's version"
#endif

namespace {

constexpr const char* kProgram = "vortiplex: ";
constexpr const char* kUsage =
    "Usage: vortiplex [--jack-name NAME] [SONG]\n"
    "       vortiplex --convert IN OUT\n"
    "       vortiplex --help | --version\n"
    "A live MIDI loop sequencer. Opens SONG, a song file or a Standard MIDI File, if one is\n"
    "given.\n"
    "  --jack-name NAME  the program's client name on a JACK server (Vortiplex unless given)\n"
    "  --convert IN OUT  write the song file or Standard MIDI File IN as OUT (.Vortiplex, .mid\n"
    "                    or .midi), with no window and no display, and end\n"
    "  -h, --help        show this text and end\n"
    "  -v, --version     show the program's version and end\n";
// The literals are joined at compile time, so VX_VERSION has to be a string literal itself.
constexpr const char* kVersion = "Vortiplex " VX_VERSION "\n";
constexpr const char* kNoDisplay =
    "vortiplex: the window needs a graphical display, and none answers (DISPLAY, WAYLAND_DISPLAY)";

constexpr std::string_view kEndOfOptions = "--";
constexpr std::string_view kConvert = "--convert";
constexpr std::string_view kJackName = "--jack-name";

// The toolkit's own options, which the application object takes out of the arguments once it
// starts: the ones that take a value, then the ones that stand alone. Each is written with one
// dash or two, the value after it or after an equals sign.
constexpr std::array<std::string_view, 18> kToolkitValueOptions{
    "platform",        "platformpluginpath",
    "platformtheme",   "plugin",
    "qwindowgeometry", "qwindowicon",
    "qwindowtitle",    "session",
    "display",         "geometry",
    "style",           "stylesheet",
    "qmljsdebugger",   "dialogs",
    "fontengine",      "name",
    "visual",          "title"};
constexpr std::array<std::string_view, 5> kToolkitFlags{"reverse", "widgetcount", "nograb",
                                                        "dograb", "sync"};

bool IsOneOf(std::string_view name, std::span<const std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The option's name without its dashes and any "=value"; empty when it is no option.
std::string_view OptionName(std::string_view argument) {
    // A lone "-" is too short to be an option, so the constructor takes it as a song.
    if (argument.size() < 2 || argument[0] != '-')
        return {};
    argument.remove_prefix(argument.starts_with(kEndOfOptions) ? 2 : 1);
    // Without an equals sign find gives npos and substr keeps the rest, so "--style=x" and
    // "-style" both give "style".
    return argument.substr(0, argument.find('='));
}

bool HasInlineValue(std::string_view argument) {
    return argument.find('=') != std::string_view::npos;
}

} // namespace

CCommandLine::CCommandLine(const std::vector<std::string>& arguments) {
    // Comes before the walk so that IN and OUT are never read as options, even when they begin
    // with a dash.
    if (CConvertCommand::IsAsked(arguments)) {
        m_bStartWindow = false;
        m_bConversion = true;
        m_arguments = arguments;
        return;
    }
    std::vector<std::string> songs;
    bool bOptions = true;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Only the first "--" is dropped; whatever follows is a song, so "-- -tune.mid" opens
        // "-tune.mid".
        if (bOptions && argument == kEndOfOptions) {
            bOptions = false;
        } else if (bOptions && !OptionName(argument).empty()) {
            // ReadOption may move i on to the option's value, which the loop's own increment then
            // passes.
            if (!ReadOption(arguments, i))
                return;
        } else {
            songs.push_back(argument);
        }
    }
    // Counted after the walk, so two songs followed by --help still show the help.
    if (songs.size() > 1)
        Refuse("one song file at most");
    else if (!songs.empty())
        m_songPath = songs.front();
}

bool CCommandLine::ReadOption(const std::vector<std::string>& arguments, std::size_t& nIndex) {
    const std::string& argument = arguments[nIndex];
    if (argument == "-h" || argument == "--help") {
        Print(kUsage);
        return false;
    }
    if (argument == "-v" || argument == "--version") {
        Print(kVersion);
        return false;
    }
    if (argument == kJackName || argument.starts_with(std::string(kJackName) + "="))
        return ReadJackName(arguments, nIndex, argument);
    // Reached only when --convert is not the first argument, as the constructor has taken that
    // case.
    if (argument == kConvert) {
        Refuse("--convert comes first, with IN and OUT after it");
        return false;
    }
    const std::string_view name = OptionName(argument);
    if (IsOneOf(name, kToolkitValueOptions)) {
        // Skips the separate value, so that in "-style NAME" the NAME is not taken for a song.
        // With no value left, the index passes the end and the walk stops.
        if (!HasInlineValue(argument))
            ++nIndex;
        return true;
    }
    // A flag given a value, such as "--sync=1", falls through to the refusal.
    if (IsOneOf(name, kToolkitFlags) && !HasInlineValue(argument))
        return true;
    Refuse("unknown option '" + argument + "'");
    return false;
}

bool CCommandLine::ReadJackName(const std::vector<std::string>& arguments, std::size_t& nIndex,
                                const std::string& option) {
    std::string name;
    if (HasInlineValue(option)) {
        // Cut at the first equals sign, so "--jack-name=a=b" names the client "a=b".
        name = option.substr(option.find('=') + 1);
    } else if (nIndex + 1 < arguments.size()) {
        // The next argument is the name whatever it looks like, even one that begins with a dash.
        name = arguments[++nIndex];
    } else {
        Refuse("--jack-name needs a NAME");
        return false;
    }
    if (const std::optional<std::string> fault = MidiClientNameFault(name)) {
        Refuse("--jack-name: " + *fault);
        return false;
    }
    m_jackName = std::move(name);
    return true;
}

void CCommandLine::Print(const std::string& text) {
    // The exit code stays 0, which also sends the text to standard output.
    m_bStartWindow = false;
    m_message = text;
}

void CCommandLine::Refuse(const std::string& why) {
    m_bStartWindow = false;
    m_nExitCode = kUsageError;
    m_message = kProgram + why + "\n" + kUsage;
}

int CCommandLine::RunWithoutWindow() const {
    // The message goes to standard error even on success, and the status is the one returned here:
    // ExitCode() stays 0 for a conversion.
    if (m_bConversion) {
        std::string message;
        const int nStatus = CConvertCommand::Run(m_arguments, message);
        std::fputs(message.c_str(), stderr);
        return nStatus;
    }
    std::fputs(m_message.c_str(), m_nExitCode == 0 ? stdout : stderr);
    return m_nExitCode;
}

const char* CCommandLine::NoDisplayMessage() {
    return kNoDisplay;
}
