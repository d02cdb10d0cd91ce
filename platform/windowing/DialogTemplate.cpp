/*
 * Turns the text of a dialog template into a CDialogTemplate, stopping at the first fault with a
 * reason. Load fetches the resource and hands it to Parse, whose callback gets the tokens of one
 * statement at a time: the first statement must be the dialog line, and the rest go to
 * ParseStatement, which tells them apart by their first word. Control statements pass on to
 * ParseControl, which works from the tables of kinds and flags. The helpers write straight into
 * the caller's template, so after a failed parse it may be partly filled.
 */
#include "platform/windowing/DialogTemplate.h"

#include "platform/windowing/ResourceText.h"

#include <array>
#include <utility>

namespace {

using Token = CResourceText::Token;
using EKind = CDialogTemplate::EKind;

struct KindName {
    const char* pszName;
    EKind kind;
    unsigned nOwnFlags; // flags that only this kind takes
};

// ParseControl takes a flag when its bit lies in the kind's own mask or in kAnyControlFlags. For
// an edittext these are 252 and 3, so sort, which is 1024, is refused.
constexpr unsigned kEditFlags = CDialogTemplate::kNumber | CDialogTemplate::kReadOnly |
                                CDialogTemplate::kCenter | CDialogTemplate::kMultiLine |
                                CDialogTemplate::kNoBorder | CDialogTemplate::kAutoHScroll;
constexpr unsigned kComboFlags =
    CDialogTemplate::kDropDownList | CDialogTemplate::kVScroll | CDialogTemplate::kSort;
constexpr unsigned kUpDownFlags =
    CDialogTemplate::kArrowKeys | CDialogTemplate::kAutoBuddy | CDialogTemplate::kSetBuddyInt;
constexpr unsigned kAnyControlFlags = CDialogTemplate::kGroup | CDialogTemplate::kNoTabStop;

// A control word missing from this table is reported as an unknown statement. Kinds with 0 still
// take group and notabstop.
constexpr std::array<KindName, 11> kKinds{{
    {"pushbutton", EKind::PushButton, 0},
    {"defpushbutton", EKind::DefPushButton, 0},
    {"autocheckbox", EKind::AutoCheckBox, 0},
    {"ltext", EKind::LText, 0},
    {"rtext", EKind::RText, 0},
    {"ctext", EKind::CText, 0},
    {"groupbox", EKind::GroupBox, 0},
    {"etchedhorz", EKind::EtchedHorz, 0},
    {"edittext", EKind::EditText, kEditFlags},
    {"combobox", EKind::ComboBox, kComboFlags},
    {"updown", EKind::UpDown, kUpDownFlags},
}};

// Kept apart from the style names because the two sets number their bits separately: group and
// popup are both bit 0.
constexpr std::array<std::pair<const char*, unsigned>, 14> kFlagNames{{
    {"group", CDialogTemplate::kGroup},
    {"notabstop", CDialogTemplate::kNoTabStop},
    {"number", CDialogTemplate::kNumber},
    {"readonly", CDialogTemplate::kReadOnly},
    {"center", CDialogTemplate::kCenter},
    {"multiline", CDialogTemplate::kMultiLine},
    {"noborder", CDialogTemplate::kNoBorder},
    {"autohscroll", CDialogTemplate::kAutoHScroll},
    {"dropdownlist", CDialogTemplate::kDropDownList},
    {"vscroll", CDialogTemplate::kVScroll},
    {"sort", CDialogTemplate::kSort},
    {"arrowkeys", CDialogTemplate::kArrowKeys},
    {"autobuddy", CDialogTemplate::kAutoBuddy},
    {"setbuddyint", CDialogTemplate::kSetBuddyInt},
}};

constexpr std::array<std::pair<const char*, unsigned>, 4> kStyleNames{{
    {"popup", CDialogTemplate::kPopup},
    {"caption", CDialogTemplate::kCaption},
    {"sysmenu", CDialogTemplate::kSysMenu},
    {"modalframe", CDialogTemplate::kModalFrame},
}};

// Tokens of a control statement: kind, id, text, x, y, width, height.
constexpr std::size_t kControlFields = 7;
// Large enough for any dialog on a screen, small enough that pixel sums cannot overflow.
constexpr int kMaxUnits = 4096;

// A quoted token is never a keyword, so a caption reading "group" cannot be mistaken for the flag.
bool IsWord(const Token& token, const char* pszWord) {
    return !token.bQuoted && token.text == pszWord;
}

template <std::size_t N>
bool FindName(const std::array<std::pair<const char*, unsigned>, N>& names, const Token& token,
              unsigned& nValue) {
    for (const auto& [pszName, nBit] : names)
        if (IsWord(token, pszName)) {
            nValue = nBit;
            return true;
        }
    return false;
}

// Places pass 0 as nMin and sizes pass 1, so a control may touch the edge but cannot have zero
// width. A number out of range has already been stored in nValue when this returns false.
bool ParseUnits(const Token& token, int nMin, int& nValue) {
    return !token.bQuoted && CResourceText::ParseInt(token.text, nValue) && nValue >= nMin &&
           nValue <= kMaxUnits;
}

bool ParseControl(const KindName& kind, const std::vector<Token>& tokens,
                  CDialogTemplate::Control& control, const char*& pszError) {
    // Comes first because the fixed indexes up to 6 below rely on it. Anything from index 7 on is
    // a flag.
    if (tokens.size() < kControlFields) {
        pszError = "a control needs an id, a quoted text, x, y, width and height";
        return false;
    }
    control.kind = kind.kind;
    // The bare dash is the one way to get kNoId; a written -1 is refused below.
    if (IsWord(tokens[1], "-"))
        control.nID = CDialogTemplate::kNoId;
    else if (tokens[1].bQuoted || !CResourceText::ParseInt(tokens[1].text, control.nID) ||
             control.nID < 0 || control.nID > 0xFFFF) {
        pszError = "a control id is a number from 0 to 65535, or -";
        return false;
    }
    if (!tokens[2].bQuoted) {
        pszError = "a control's text must be quoted";
        return false;
    }
    control.strText = tokens[2].text;
    if (!ParseUnits(tokens[3], 0, control.x) || !ParseUnits(tokens[4], 0, control.y) ||
        !ParseUnits(tokens[5], 1, control.cx) || !ParseUnits(tokens[6], 1, control.cy)) {
        pszError = "a control's place and size are whole dialog units";
        return false;
    }
    control.nFlags = 0;
    for (std::size_t i = kControlFields; i < tokens.size(); ++i) {
        unsigned nFlag = 0;
        if (!FindName(kFlagNames, tokens[i], nFlag) ||
            (nFlag & (kAnyControlFlags | kind.nOwnFlags)) == 0) {
            pszError = "a flag this kind of control does not take";
            return false;
        }
        control.nFlags |= nFlag;
    }
    return true;
}

// One statement after the dialog line.
bool ParseStatement(const std::vector<Token>& tokens, CDialogTemplate& tmpl,
                    const char*& pszError) {
    // Needs at least one token, so an empty statement must not be passed in.
    const Token& head = tokens.front();
    if (IsWord(head, "caption")) {
        if (tokens.size() != 2 || !tokens[1].bQuoted) {
            pszError = "caption takes one quoted text";
            return false;
        }
        tmpl.m_strCaption = tokens[1].text;
        return true;
    }
    if (IsWord(head, "font")) {
        // An empty face is refused here because Parse reads an empty m_strFace as a sign that no
        // font line came.
        if (tokens.size() != 3 || tokens[1].bQuoted || !tokens[2].bQuoted ||
            !CResourceText::ParseInt(tokens[1].text, tmpl.m_nPointSize) || tmpl.m_nPointSize < 1 ||
            tmpl.m_nPointSize > 72 || tokens[2].text.empty()) {
            pszError = "font takes a point size from 1 to 72 and a quoted face";
            return false;
        }
        tmpl.m_strFace = tokens[2].text;
        return true;
    }
    if (IsWord(head, "style")) {
        // Styles add up over the words and over repeated style lines, while a second caption or
        // font line replaces the first.
        for (std::size_t i = 1; i < tokens.size(); ++i) {
            unsigned nStyle = 0;
            if (!FindName(kStyleNames, tokens[i], nStyle)) {
                pszError = "an unknown style";
                return false;
            }
            tmpl.m_nStyle |= nStyle;
        }
        return true;
    }
    for (const KindName& kind : kKinds)
        if (IsWord(head, kind.pszName)) {
            CDialogTemplate::Control control{};
            if (!ParseControl(kind, tokens, control, pszError))
                return false;
            // Controls without an id may be many, so they skip the search. Other ids must be
            // unique, as CDialogWindow keeps one widget for each id.
            if (control.nID != CDialogTemplate::kNoId && tmpl.FindControl(control.nID)) {
                pszError = "two controls with one id";
                return false;
            }
            tmpl.m_controls.push_back(std::move(control));
            return true;
        }
    // A second dialog line ends here too, since that word is accepted only as the first statement.
    pszError = "an unknown statement";
    return false;
}

// Gives no reason of its own, as Parse has one message for all its faults. Template number 0 is
// refused, although a control may have id 0.
bool ParseDialogLine(const std::vector<Token>& tokens, CDialogTemplate& tmpl) {
    int nID = 0;
    if (tokens.size() != 4 || !IsWord(tokens[0], "dialog") || tokens[1].bQuoted ||
        !CResourceText::ParseInt(tokens[1].text, nID) || nID <= 0 || nID > 0xFFFF)
        return false;
    tmpl.m_nID = static_cast<UINT>(nID);
    return ParseUnits(tokens[2], 1, tmpl.m_cx) && ParseUnits(tokens[3], 1, tmpl.m_cy);
}

} // namespace

std::string CDialogTemplate::ResourcePath(UINT nID) {
    return ":/dialog/" + std::to_string(nID);
}

// The number can be compared only after parsing, since it stands in the dialog line: a text at
// ":/dialog/132" that starts with dialog 133 is refused. When the resource is missing, tmpl is
// left as it was.
bool CDialogTemplate::Load(UINT nID, CDialogTemplate& tmpl, std::string& strError) {
    std::string strBytes;
    if (!CResourceText::Load(ResourcePath(nID), strBytes)) {
        strError = "no dialog template " + std::to_string(nID);
        return false;
    }
    if (!Parse(strBytes, tmpl, strError))
        return false;
    if (tmpl.m_nID != nID) {
        strError = "the resource of template " + std::to_string(nID) + " holds template " +
                   std::to_string(tmpl.m_nID);
        return false;
    }
    return true;
}

bool CDialogTemplate::Parse(std::string_view text, CDialogTemplate& tmpl, std::string& strError) {
    // Styles and controls are added to what is there, so without this reset a reused template
    // would keep those of its last parse.
    tmpl = CDialogTemplate();
    bool bHaveDialog = false;
    // Null means the statement was good; otherwise the result is the reason. bHaveDialog is what
    // switches from the dialog line to the other statements.
    const auto statement = [&](const std::vector<Token>& tokens) -> const char* {
        if (!bHaveDialog) {
            if (!ParseDialogLine(tokens, tmpl))
                return "a template starts with: dialog number width height";
            bHaveDialog = true;
            return nullptr;
        }
        const char* pszError = nullptr;
        return ParseStatement(tokens, tmpl, pszError) ? nullptr : pszError;
    };
    int nLines = 0;
    if (!CResourceText::ForEachStatement(text, statement, nLines, strError))
        return false;
    // Can be checked only once the whole text is read, as the font may come on any line after the
    // first. A text without statements gets this far with bHaveDialog still false.
    if (!bHaveDialog || tmpl.m_strFace.empty()) {
        strError = CResourceText::LineError(
            nLines, bHaveDialog ? "no font: the dialog units come from it" : "no dialog statement");
        return false;
    }
    return true;
}

const CDialogTemplate::Control* CDialogTemplate::FindControl(int nID) const {
    for (const Control& control : m_controls)
        if (control.nID == nID)
            return &control;
    return nullptr;
}
