// `vortiplex --convert IN OUT`: a song file or a Standard MIDI File (told by its content) written
// again in the type OUT's extension names, with no window and no display, for scripts. Run before
// any toolkit object exists. The paths are taken as given, never expanded or run.
//
// The program's main thread, alone.
#pragma once

#include <string>
#include <vector>

class CConvertCommand {
public:
    static constexpr int kFailed = 1;     // IN could not be read or OUT written
    static constexpr int kUsageError = 2; // as for any other mistake on the command line

    // Whether the arguments (the program's name first) ask for a conversion.
    static bool IsAsked(const std::vector<std::string>& arguments);
    // Converts; the exit status, and in message what standard error is to show (empty for
    // nothing): the refusal's text on a failure, what was left out on a success.
    static int Run(const std::vector<std::string>& arguments, std::string& message);
};
