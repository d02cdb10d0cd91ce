// Modal message boxes with the application title as caption, and the seam by which a test
// answers them and sees what was asked. User-interface thread only.
#pragma once

#include "platform/system/WinTypes.h"

#include <deque>
#include <string>
#include <vector>

// Shows the box and returns the button pressed (IDOK, IDYES, IDNO).
int AfxMessageBox(const std::string& text, UINT nType = MB_OK);

// While a script is active no box is shown: each call takes the next scripted answer, or, when
// none is left, records the call as unanswered and returns IDCANCEL.
class CMessageBoxScript {
public:
    struct Asked {
        std::string text;
        UINT nType;
        bool bAnswered;
    };

    CMessageBoxScript();
    ~CMessageBoxScript();
    CMessageBoxScript(const CMessageBoxScript&) = delete;
    CMessageBoxScript& operator=(const CMessageBoxScript&) = delete;

    void Answer(int nAnswer) { m_answers.push_back(nAnswer); }
    const std::vector<Asked>& AskedBoxes() const { return m_asked; }
    void Clear() { m_asked.clear(); }

    static CMessageBoxScript* Active();
    int Take(const std::string& text, UINT nType);

private:
    std::deque<int> m_answers;
    std::vector<Asked> m_asked;
    CMessageBoxScript* m_pPrevious;
};
