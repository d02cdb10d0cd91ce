/*
 * Turns a resource's bytes into statements. ForEachStatement takes the text apart line by line,
 * has each line split into tokens and passes them to the caller's handler, which gives them their
 * meaning. The first failure, from the splitting or from the handler, ends the run and gets its
 * line number in one place.
 */
#include "ui/ResourceText.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <charconv>

namespace {

bool IsBlank(char ch) {
    // The carriage return counts as a blank, so files with CRLF line ends read the same as those
    // with LF.
    return ch == ' ' || ch == '\t' || ch == '\r';
}

// The character an escape stands for, or 0 when the escape is not one of ours.
char Unescape(char ch) {
    switch (ch) {
    case 'n':
        return '\n';
    case 't':
        return '\t';
    case '"':
        return '"';
    case '\\':
        return '\\';
    default:
        return 0;
    }
}

// The first line of the text, taken off it (without its line break).
std::string_view TakeLine(std::string_view& text) {
    const std::size_t nEnd = text.find('\n');
    const std::string_view line = text.substr(0, nEnd);
    // Without a line break the rest of the text was the last line, and the empty view ends the
    // caller's loop. A break at the very end adds no line: "a\n" is one line.
    text = nEnd == std::string_view::npos ? std::string_view() : text.substr(nEnd + 1);
    return line;
}

// Splits one line into tokens; false with a reason when a quote is left open or an escape is
// unknown.
bool SplitLine(std::string_view line, std::vector<CResourceText::Token>& tokens,
               std::string& strError) {
    tokens.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        if (IsBlank(line[i])) {
            ++i;
            continue;
        }
        if (line[i] == '#')
            break;
        // The flag is set from the opening quote, so "" still makes a token, an empty quoted one.
        CResourceText::Token token{{}, line[i] == '"'};
        if (token.bQuoted) {
            ++i;
            bool bClosed = false;
            while (i < line.size()) {
                const char ch = line[i++];
                if (ch == '"') {
                    bClosed = true;
                    break;
                }
                if (ch != '\\') {
                    token.text += ch;
                    continue;
                }
                // A backslash as the last character of the line has nothing to escape and is
                // refused like an unknown escape.
                const char escaped = i < line.size() ? Unescape(line[i]) : 0;
                if (escaped == 0) {
                    strError = "unknown escape in quoted text";
                    return false;
                }
                token.text += escaped;
                ++i;
            }
            if (!bClosed) {
                strError = "quoted text is not closed";
                return false;
            }
        } else {
            // A quote or # ends a bare word even without a blank before it: ab"c"#d gives the word
            // ab and the quoted text c. The first character is none of these, so the loop takes at
            // least one and the outer loop moves on.
            while (i < line.size() && !IsBlank(line[i]) && line[i] != '"' && line[i] != '#')
                token.text += line[i++];
        }
        tokens.push_back(std::move(token));
    }
    return true;
}

} // namespace

bool CResourceText::Load(const std::string& strPath, std::string& strBytes) {
    QFile file(QString::fromStdString(strPath));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    strBytes.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return true;
}

bool CResourceText::ParseInt(std::string_view text, int& nValue) {
    // std::from_chars takes a minus sign but no plus, so the plus is dropped first: "+12" is read
    // as 12.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || text.front() == '+')
        return false;
    const char* pEnd = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), pEnd, nValue);
    // Digits followed by something else stop the reading early: "12x" fails here, but has already
    // put 12 in nValue, so use nValue only after true.
    return ec == std::errc() && ptr == pEnd;
}

bool CResourceText::ForEachStatement(std::string_view text, const StatementHandler& handle,
                                     int& nLines, std::string& strError) {
    std::vector<Token> tokens;
    nLines = 0;
    while (!text.empty()) {
        const std::string_view line = TakeLine(text);
        // Blank and comment lines count too, so the number matches what an editor shows.
        ++nLines;
        std::string strSplitError;
        if (!SplitLine(line, tokens, strSplitError)) {
            strError = LineError(nLines, strSplitError);
            return false;
        }
        if (tokens.empty())
            continue;
        if (const char* pszWhy = handle(tokens)) {
            strError = LineError(nLines, pszWhy);
            return false;
        }
    }
    return true;
}

std::string CResourceText::LineError(int nLine, std::string_view strWhat) {
    return "line " + std::to_string(nLine) + ": " + std::string(strWhat);
}
