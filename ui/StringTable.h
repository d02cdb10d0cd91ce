// The program's string table: texts by number, kept as a resource in our own text format.
//
//   # comment
//   1      "first line\n"
//          "more of string 1, on a line that starts with quoted text"
//   57344  "Vortiplex"
//
// An entry is a number and one or more quoted pieces, joined without anything between them; a
// line of quoted pieces only goes on with the entry above it.
//
// The program's table is read once, on first use, and never changes after: any thread may read
// it.
#pragma once

#include <map>
#include <string>
#include <string_view>

// The welcome text of the one-shot information dialog, and the application title.
constexpr unsigned kWelcomeTextId = 1;
constexpr unsigned kAppTitleId = 57344;

class CStringTable {
public:
    // Resource path of the program's table.
    static constexpr const char* kResourcePath = ":/string/table";

    // The program's table; empty when its resource is missing or does not parse.
    static const CStringTable& Program();

    // Reads a table; false with a reason and the line number on the first fault.
    static bool Parse(std::string_view text, CStringTable& table, std::string& strError);

    // The program's string nID; empty when there is none.
    static std::string Text(unsigned nID);

    // False, leaving strText alone, when there is no string nID.
    bool Find(unsigned nID, std::string& strText) const;
    bool IsEmpty() const { return m_strings.empty(); }

private:
    std::map<unsigned, std::string> m_strings;
};

// The application title: the caption of every message box, and the name the settings are kept
// under.
std::string AppTitle();
