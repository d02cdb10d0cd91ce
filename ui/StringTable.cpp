/*
 * Turns the text of a resource into a map from number to string and answers lookups from it.
 * Program loads and parses on its first call and keeps the result, which Text and AppTitle then
 * search. Parse works statement by statement, remembering the entry being built so that later
 * lines can extend it.
 */
#include "ui/StringTable.h"

#include "ui/ResourceText.h"

#include <vector>

const CStringTable& CStringTable::Program() {
    static const CStringTable table = [] {
        CStringTable loaded;
        std::string strBytes;
        std::string strError;
        // Parse fills the table as it goes, so after a fault the partly filled one is dropped for
        // an empty one.
        if (!CResourceText::Load(kResourcePath, strBytes) || !Parse(strBytes, loaded, strError))
            return CStringTable();
        return loaded;
    }();
    return table;
}

bool CStringTable::Parse(std::string_view text, CStringTable& table, std::string& strError) {
    table.m_strings.clear();
    std::string* pCurrent = nullptr;
    // A line either starts an entry with its number or carries on the one before.
    const auto statement = [&](const std::vector<CResourceText::Token>& tokens) -> const char* {
        std::size_t nFirstText = 0;
        if (!tokens.front().bQuoted) {
            int nID = 0;
            if (!CResourceText::ParseInt(tokens.front().text, nID) || nID < 0)
                return "an entry starts with a string number";
            if (tokens.size() < 2)
                return "a string number without its text";
            // Negative numbers are already refused, so the cast cannot turn -1 into a huge key.
            auto [it, bNew] = table.m_strings.try_emplace(static_cast<unsigned>(nID));
            if (!bNew)
                return "a string number given twice";
            // Stays valid while further entries are added, as std::map does not move its elements.
            pCurrent = &it->second;
            nFirstText = 1;
        } else if (!pCurrent) {
            return "text before the first string number";
        }
        // With 1 "ab" on one line and "cd" on the next, string 1 becomes "abcd".
        for (std::size_t i = nFirstText; i < tokens.size(); ++i) {
            if (!tokens[i].bQuoted)
                return "a string's text must be quoted";
            *pCurrent += tokens[i].text;
        }
        return nullptr;
    };
    int nLines = 0;
    return CResourceText::ForEachStatement(text, statement, nLines, strError);
}

bool CStringTable::Find(unsigned nID, std::string& strText) const {
    const auto it = m_strings.find(nID);
    if (it == m_strings.end())
        return false;
    strText = it->second;
    return true;
}

std::string CStringTable::Text(unsigned nID) {
    std::string strText;
    // Find's result can be ignored: on a miss strText stays empty.
    Program().Find(nID, strText);
    return strText;
}

std::string AppTitle() {
    return CStringTable::Text(kAppTitleId);
}
