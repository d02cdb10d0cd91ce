// The reading side of our small text resource formats (dialog templates, the string table): one
// statement a line, words separated by blanks, and # starting a comment that runs to the end of
// the line. Text goes in double quotes, where \n, \t, \" and a doubled backslash are escapes.
//
// Any thread: it holds no state.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class CResourceText {
public:
    struct Token {
        std::string text;
        // Written in quotes: text, never a keyword or a number, even when it reads like one.
        bool bQuoted;
    };

    // The bytes of the resource at a Qt resource path (":/dialog/132"); false when there is none.
    static bool Load(const std::string& strPath, std::string& strBytes);
    // Splits one line into tokens; false with a reason when a quote is left open or an escape is
    // unknown.
    // The first line of the text, taken off it (without its line break).
    static std::string_view TakeLine(std::string_view& text);
    static bool SplitLine(std::string_view line, std::vector<Token>& tokens, std::string& strError);
    // A whole decimal number with an optional sign and nothing else; false when it is not one or
    // does not fit an int.
    static bool ParseInt(std::string_view text, int& nValue);
};
