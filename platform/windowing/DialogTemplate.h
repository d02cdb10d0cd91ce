// A dialog template: the dialog's caption, size, font and controls, in dialog units, as read from
// a resource ":/dialog/<number>" in our own text format, one statement a line:
//
//   dialog 132 227 121                    number, width and height (dialog units); first
//   caption "For your information..."
//   font 8 "MS Sans Serif"                point size and face; sets the dialog units
//   style popup caption sysmenu modalframe
//   defpushbutton 1 "OK" 172 101 50 14    kind, id (- for none), text, x, y, width, height,
//   edittext 1021 "" 167 11 20 14 number  then the control's flags
//
// Kinds: pushbutton defpushbutton autocheckbox ltext rtext ctext groupbox etchedhorz edittext
// combobox updown. Flags: group notabstop (any control); number readonly center multiline
// noborder autohscroll (edittext); dropdownlist vscroll sort (combobox); arrowkeys autobuddy
// setbuddyint (updown). Controls keep the order of the file, which is the tab order.
//
// Any thread: a template is plain data.
#pragma once

#include "platform/system/WinTypes.h"

#include <string>
#include <string_view>
#include <vector>

class CDialogTemplate {
public:
    enum class EKind {
        PushButton,
        DefPushButton,
        AutoCheckBox,
        LText,
        RText,
        CText,
        GroupBox,
        EtchedHorz,
        EditText,
        ComboBox,
        UpDown,
    };

    // Control flags.
    static constexpr unsigned kGroup = 1u << 0;
    static constexpr unsigned kNoTabStop = 1u << 1;
    static constexpr unsigned kNumber = 1u << 2;
    static constexpr unsigned kReadOnly = 1u << 3;
    static constexpr unsigned kCenter = 1u << 4;
    static constexpr unsigned kMultiLine = 1u << 5;
    static constexpr unsigned kNoBorder = 1u << 6;
    static constexpr unsigned kAutoHScroll = 1u << 7;
    static constexpr unsigned kDropDownList = 1u << 8;
    static constexpr unsigned kVScroll = 1u << 9;
    static constexpr unsigned kSort = 1u << 10;
    static constexpr unsigned kArrowKeys = 1u << 11;
    static constexpr unsigned kAutoBuddy = 1u << 12;
    static constexpr unsigned kSetBuddyInt = 1u << 13;

    // Dialog styles.
    static constexpr unsigned kPopup = 1u << 0;
    static constexpr unsigned kCaption = 1u << 1;
    static constexpr unsigned kSysMenu = 1u << 2;
    static constexpr unsigned kModalFrame = 1u << 3;

    // The id of a control that has none.
    static constexpr int kNoId = -1;

    struct Control {
        EKind kind;
        int nID;
        std::string strText;
        // Dialog units.
        int x, y, cx, cy;
        unsigned nFlags;
    };

    // ":/dialog/<nID>".
    static std::string ResourcePath(UINT nID);
    // Reads template nID from its resource; false with a reason when it is missing, does not
    // parse or is some other template.
    static bool Load(UINT nID, CDialogTemplate& tmpl, std::string& strError);
    // False with the line and a reason on the first fault.
    static bool Parse(std::string_view text, CDialogTemplate& tmpl, std::string& strError);

    // The control with id nID, or null.
    const Control* FindControl(int nID) const;

    UINT m_nID = 0;
    std::string m_strCaption;
    // Dialog units: the client area.
    int m_cx = 0;
    int m_cy = 0;
    int m_nPointSize = 0;
    std::string m_strFace;
    unsigned m_nStyle = 0;
    std::vector<Control> m_controls;
};
