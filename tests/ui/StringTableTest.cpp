// The string table: the program's own strings word for word, and the table format's faults.
#include "ui/StringTable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the program's own strings against their exact text and drives the parser with small
// tables written in place. A table line is a number followed by quoted pieces; lines of pieces
// without a number go on with the string before them. Program and Text read the program's table,
// while Parse fills a table of the test's own or reports the faulty line in strError.
constexpr unsigned kWelcomeText = 1;
constexpr unsigned kAppTitle = 57344;

TEST(StringTable, TheProgramsStringsAreThereWordForWord) {
    std::string strWelcome;
    ASSERT_TRUE(CStringTable::Program().Find(kWelcomeText, strWelcome));
    EXPECT_EQ(strWelcome,
              "Welcome to Vortiplex 1.0!\n\nThis program is a simplified output-only MIDI "
              "sequencer. You can use it to make \"loops\" - short sections of MIDI notes that "
              "repeat regularly.\n\nSince you don't know how to use the program yet, I strongly "
              "recommend you start with the help file, accessed by a button on the program "
              "screen.\n\nThanks for trying Vortiplex; I hope you enjoy it!");

    EXPECT_EQ(CStringTable::Text(kAppTitle), "Vortiplex");
    EXPECT_EQ(AppTitle(), "Vortiplex");
}

TEST(StringTable, AMissingStringIsNotFoundAndReadsAsEmpty) {
    // A failed Find leaves the caller's string alone, so its result has to be looked at; Text has
    // no such result and gives an empty string.
    std::string str("left over");
    EXPECT_FALSE(CStringTable::Program().Find(2, str));
    EXPECT_EQ(str, "left over");
    EXPECT_EQ(CStringTable::Text(2), "");
}

TEST(StringTable, PiecesJoinAcrossLinesWithEscapesAndComments) {
    CStringTable table;
    std::string strError;
    // String 7 is three pieces over two lines, joined with nothing between them. A leading plus is
    // allowed, so +8 is 8, and # inside quotes is text.
    ASSERT_TRUE(CStringTable::Parse("# heading\n"
                                    "7 \"a\\tb\" \"\\\"c\\\"\"  # after\n"
                                    "  \"\\nd\\\\\"\n"
                                    "\n"
                                    "+8 \"# not a comment\"\n",
                                    table, strError))
        << strError;
    std::string strText;
    ASSERT_TRUE(table.Find(7, strText));
    EXPECT_EQ(strText, "a\tb\"c\"\nd\\");
    ASSERT_TRUE(table.Find(8, strText));
    EXPECT_EQ(strText, "# not a comment");
    EXPECT_FALSE(table.Find(9, strText));
}

TEST(StringTable, FaultsAreRefusedWithTheirLine) {
    struct Case {
        const char* pszText;
        const char* pszLine;
    };
    const Case cases[] = {
        {"1 \"a\"\n1 \"b\"\n", "line 2"},  // a number given twice
        {"\"orphan\"\n", "line 1"},        // text before any number
        {"1 \"a\"\n2 word\n", "line 2"},   // unquoted text
        {"1 \"a\\q\"\n", "line 1"},        // unknown escape
        {"1 \"open\n", "line 1"},          // quote left open
        {"1\n", "line 1"},                 // a number without text
        {"x \"a\"\n", "line 1"},           // not a number
        {"-3 \"a\"\n", "line 1"},          // negative
        {"99999999999 \"a\"\n", "line 1"}, // too large
    };
    for (const Case& c : cases) {
        CStringTable table;
        std::string strError;
        EXPECT_FALSE(CStringTable::Parse(c.pszText, table, strError)) << c.pszText;
        // rfind from position 0 matches only at the start, so the message has to begin with the
        // line, whatever text follows it.
        EXPECT_EQ(strError.rfind(c.pszLine, 0), 0u) << c.pszText << " -> " << strError;
    }
}

} // namespace
