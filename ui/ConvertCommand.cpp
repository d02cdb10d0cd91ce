/*
 * Checks the number of arguments and OUT's extension before any file is touched, then opens IN as
 * a song and saves it in the type found. The two kinds of error caught here become a status and a
 * text for the caller, which does the printing.
 */
#include "ui/ConvertCommand.h"

#include "core/InvalidFileError.h"
#include "file/BankFile.h"
#include "platform/system/SystemError.h"

namespace {

constexpr const char* kOption = "--convert";
constexpr std::size_t kArguments = 4; // the program, the option, IN and OUT
constexpr const char* kUsage = "Usage: vortiplex --convert IN OUT\n"
                               "Writes the song file or Standard MIDI File IN as OUT, a song "
                               "file (.Vortiplex) or a Standard MIDI File (.mid, .midi).\n";

} // namespace

bool CConvertCommand::IsAsked(const std::vector<std::string>& arguments) {
    return arguments.size() > 1 && arguments[1] == kOption;
}

int CConvertCommand::Run(const std::vector<std::string>& arguments, std::string& message) {
    // The count is tested first, so arguments[3] is read only when it exists. No type means either
    // a wrong count or an unknown extension, told apart again for the message.
    const std::optional<EBankFileType> type =
        arguments.size() == kArguments ? CBankFile::TypeOfName(arguments[3].c_str()) : std::nullopt;
    if (!type) {
        message = std::string("vortiplex: ") +
                  (arguments.size() == kArguments ? "OUT must end in .Vortiplex, .mid or .midi"
                                                  : "--convert takes two files, IN and OUT") +
                  "\n" + kUsage;
        return kUsageError;
    }
    int nStatus = 0;
    try {
        const CSong song = CBankFile::Open(arguments[2].c_str());
        CBankFile::Save(arguments[3].c_str(), *type, song);
        message = CBankFile::LeftOutMessage(song);
    } catch (const CInvalidFileError& error) {
        message = error.what();
        nStatus = kFailed;
    } catch (const CSystemError& error) {
        message = error.what();
        nStatus = kFailed;
    }
    // An empty message gets no newline, so that nothing at all is shown.
    if (!message.empty())
        message += "\n";
    return nStatus;
}
