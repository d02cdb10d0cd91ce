// The reading side of our small text resource formats (dialog templates, the string table): one
// statement a line, words separated by blanks, and # starting a comment that runs to the end of
// the line. Text goes in double quotes, where \n, \t, \" and a doubled backslash are escapes.
//
// Any thread: it holds no state.
#pragma once

#include <functional>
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

    // Called with the tokens of one line that holds any; nullptr to go on, or why the line is
    // refused.
    using StatementHandler = std::function<const char*(const std::vector<Token>&)>;

    // The bytes of the resource at a Qt resource path (":/dialog/132"); false when there is none.
    static bool Load(const std::string& strPath, std::string& strBytes);
    // Hands each line that holds tokens to handle, in order. False at the first line that cannot
    // be split (a quote left open, an unknown escape) or that handle refuses, with strError
    // "line N: why". nLines: the lines read, so a caller can place an error found at the end.
    static bool ForEachStatement(std::string_view text, const StatementHandler& handle, int& nLines,
                                 std::string& strError);
    static std::string LineError(int nLine, std::string_view strWhat);
    // A whole decimal number with an optional sign and nothing else; false when it is not one or
    // does not fit an int.
    static bool ParseInt(std::string_view text, int& nValue);
};
