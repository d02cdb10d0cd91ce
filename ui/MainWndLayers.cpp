// Several loops at once, as the window shows and drives them: a loop added as a layer or taken
// out (Shift with its loop key, the context menu, the instrument's layer notes), its own channel
// and program (a small dialog), and what plays and what is cued told at a glance: the loop display
// in the panel's left grille lists every loop that plays or is cued, the note window marks the
// shown loop's cues and its own channel and program, and a screen reader reads both.
//
// The loop display shows, while anything plays or is cued, the loops' numbers (1 for the first,
// as the panel counts them) in play order: the main loop in a dark box, a loop cued to take over
// as the main loop in an outlined box, the layers plain, a layer cued to join underlined with
// dashes and one cued to leave struck through. What does not fit on its two rows is counted at
// their end. When nothing plays the grille shows as it always has.
#include "ui/MainWnd.h"

#include "skin/SkinPainter.h"
#include "ui/LoopChannelDlg.h"

#include <QAction>
#include <QMenu>

#include <cctype>
#include <string>

namespace {

// The display over the left grille: the numbers displays' glass in their dark bezel.
constexpr SkinRect kLoopDisplayRect{96, 61, 186, 92};
constexpr QRgb kGlass = 0xBAD47C;
constexpr QRgb kGlassEdge = 0xC2D98D; // a touch of light along the glass's top
constexpr QRgb kBezel = 0x0A0B0E;
constexpr QRgb kInk = CSkinPainter::kNumberColour;
// Its entries: two rows of the numbers' face, a few pixels apart.
constexpr int kFirstRowTop = 64;
constexpr int kRowPitch = 13; // pixels
constexpr int kRows = 2;
constexpr int kEntryGap = 3;     // pixels
constexpr int kEntryPadding = 2; // pixels inside an entry's box
constexpr int kEntryHeight = 13; // the face's digits and a pixel below them
constexpr int kUnderline = 12;   // pixels below the row's top
constexpr int kStrike = 6;

constexpr const char* kLayersTitle = "Layers from the &bank";

std::string LoopName(int nLoop) {
    return "loop " + std::to_string(nLoop + 1);
}

// "loops 1, 3 and 5"
std::string LoopsNamed(const std::vector<int>& loops) {
    if (loops.size() == 1)
        return LoopName(loops[0]);
    std::string strNames = "loops ";
    for (std::size_t i = 0; i < loops.size(); ++i) {
        if (i > 0)
            strNames += i + 1 == loops.size() ? " and " : ", ";
        strNames += std::to_string(loops[i] + 1);
    }
    return strNames;
}

} // namespace

void CMainWnd::OnToggleLayer(int i) {
    m_sequencer.ToggleLayer(i);
    TellAccessibleValues();
}

void CMainWnd::OnLoopChannelAndProgram() {
    const CLoop& loop = m_sequencer.CurrentLoop();
    CLoopChannelDlg dlg(this, m_sequencer.Bank().CurrentIndex(), loop.Channel(), loop.Program(),
                        m_sequencer.OutChannel(), m_sequencer.Program());
    if (dlg.exec() != QDialog::Accepted)
        return;
    m_history.SetLoopChannelAndProgram(dlg.Channel(), dlg.Program());
    ShowLoopMarks();
}

void CMainWnd::OnPlayChanged() {
    update(EdgeRect(kLoopDisplayRect));
    ShowLoopMarks();
    TellAccessibleValues();
}

void CMainWnd::ShowLoopMarks() {
    m_wndNotes.update();
}

int CMainWnd::IndexOf(const CLoop* pLoop) const {
    const CLoopBank& bank = m_sequencer.Bank();
    for (int i = 0; i < bank.Count(); ++i) {
        if (&bank.Loop(i) == pLoop)
            return i;
    }
    return -1;
}

std::vector<CMainWnd::LoopShown> CMainWnd::LoopsShown() const {
    std::vector<LoopShown> shown;
    if (const int nMain = IndexOf(m_sequencer.PlayingLoop()); nMain >= 0)
        shown.push_back({nMain, LoopShown::Kind::Main});
    if (const int nCued = IndexOf(m_sequencer.Player().CuedLoop()); nCued >= 0)
        shown.push_back({nCued, LoopShown::Kind::CuedMain});
    for (const CLoopPlayer::LayerSeen& layer : m_sequencer.Player().Layers()) {
        const int nLoop = IndexOf(layer.pLoop);
        if (nLoop < 0)
            continue;
        switch (layer.state) {
        case LayerState::Joining:
            shown.push_back({nLoop, LoopShown::Kind::Joining});
            break;
        case LayerState::Playing:
            shown.push_back({nLoop, LoopShown::Kind::Layer});
            break;
        case LayerState::Leaving:
            shown.push_back({nLoop, LoopShown::Kind::Leaving});
            break;
        case LayerState::None:
            break;
        }
    }
    return shown;
}

QRect CMainWnd::LoopDisplayRect() {
    return EdgeRect(kLoopDisplayRect);
}

void CMainWnd::PaintLoopDisplay(CSkinPainter& painter) {
    const std::vector<LoopShown> shown = LoopsShown();
    if (shown.empty())
        return;
    const SkinRect& rc = kLoopDisplayRect;
    painter.Rectangle(rc.l, rc.t, rc.r, rc.b, kBezel, kGlass);
    painter.Fill(EdgeRect(rc.l + 1, rc.t + 1, rc.r - 1, rc.t + 2), kGlassEdge);
    const int nLeft = rc.l + 2 + kEntryPadding;
    const int nRight = rc.r - 2;
    const auto countOf = [&](std::size_t nFrom) {
        return QStringLiteral("+%1").arg(shown.size() - nFrom);
    };
    int x = nLeft;
    int nRow = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const QString text = QString::number(shown[i].nLoop + 1);
        const int nWidth = CSkinPainter::NumberWidth(text) + 2 * kEntryPadding;
        // On the last row there is room kept for the count of what does not fit.
        const auto fits = [&] {
            const bool bKeep = nRow == kRows - 1 && i + 1 < shown.size();
            const int nKept = bKeep ? kEntryGap + CSkinPainter::NumberWidth(countOf(i + 1)) : 0;
            return x + nWidth + nKept <= nRight;
        };
        if (!fits() && nRow < kRows - 1) {
            x = nLeft;
            ++nRow;
        }
        const int nTop = kFirstRowTop + nRow * kRowPitch;
        if (!fits()) {
            const QString rest = countOf(i);
            painter.DrawNumber(rest, QRect(x, nTop, CSkinPainter::NumberWidth(rest), kEntryHeight));
            return;
        }
        PaintLoopEntry(painter, shown[i].kind, text,
                       QRect(x - kEntryPadding, nTop, nWidth, kEntryHeight));
        x += nWidth + kEntryGap;
    }
}

void CMainWnd::PaintLoopEntry(CSkinPainter& painter, LoopShown::Kind kind, const QString& text,
                              const QRect& rc) {
    const int l = rc.left();
    const int r = rc.right() + 1;
    const int t = rc.top();
    switch (kind) {
    case LoopShown::Kind::Main:
        painter.Fill(rc, kInk);
        painter.DrawNumber(text, rc, kGlass);
        return;
    case LoopShown::Kind::CuedMain:
        painter.Rectangle(l, t, r, rc.bottom() + 1, kInk, std::nullopt);
        break;
    case LoopShown::Kind::Joining:
        for (int xDash = l; xDash < r; xDash += 2)
            painter.Fill(QRect(xDash, t + kUnderline, 1, 1), kInk);
        break;
    case LoopShown::Kind::Leaving:
        painter.Fill(QRect(l, t + kStrike, r - l, 1), kInk);
        break;
    case LoopShown::Kind::Layer:
        break;
    }
    painter.DrawNumber(text, rc);
}

std::string CMainWnd::PlayingDescription() const {
    std::vector<int> main, cued, layers, joining, leaving;
    for (const LoopShown& loop : LoopsShown()) {
        switch (loop.kind) {
        case LoopShown::Kind::Main:
            main.push_back(loop.nLoop);
            break;
        case LoopShown::Kind::CuedMain:
            cued.push_back(loop.nLoop);
            break;
        case LoopShown::Kind::Layer:
            layers.push_back(loop.nLoop);
            break;
        case LoopShown::Kind::Joining:
            joining.push_back(loop.nLoop);
            break;
        case LoopShown::Kind::Leaving:
            leaving.push_back(loop.nLoop);
            break;
        }
    }
    std::vector<std::string> parts;
    if (!main.empty())
        parts.push_back(LoopsNamed(main) + " playing");
    if (!layers.empty() || !leaving.empty()) {
        std::vector<int> all = layers;
        all.insert(all.end(), leaving.begin(), leaving.end());
        parts.push_back(LoopsNamed(all) +
                        (all.size() == 1 ? " playing as a layer" : " playing as layers"));
    }
    if (!cued.empty())
        parts.push_back(LoopsNamed(cued) + " cued to take over");
    if (!joining.empty())
        parts.push_back(LoopsNamed(joining) + " cued to join as " +
                        (joining.size() == 1 ? "a layer" : "layers"));
    if (!leaving.empty())
        parts.push_back(LoopsNamed(leaving) + " cued to leave");
    if (parts.empty())
        return "Nothing playing";
    std::string strDescription;
    for (const std::string& strPart : parts)
        strDescription += (strDescription.empty() ? "" : "; ") + strPart;
    strDescription[0] = static_cast<char>(std::toupper(strDescription[0]));
    return strDescription;
}

// What the current loop does, for its description: "playing", "playing as a layer, cued to
// leave", ...; empty when it neither plays nor is cued.
std::string CMainWnd::CurrentLoopPlay() const {
    const CSequencer::LoopPlay play = m_sequencer.PlayOf(m_sequencer.Bank().CurrentIndex());
    std::string strPlay;
    const auto add = [&](const char* psz) {
        strPlay += (strPlay.empty() ? "" : ", ") + std::string(psz);
    };
    if (play.bMain)
        add("playing");
    switch (play.layer) {
    case LayerState::Playing:
        add("playing as a layer");
        break;
    case LayerState::Leaving:
        add("playing as a layer, cued to leave");
        break;
    case LayerState::Joining:
        add("cued to join as a layer");
        break;
    case LayerState::None:
        break;
    }
    if (play.bCued)
        add("cued to take over");
    return strPlay;
}

// "channel 10, program 33", or either alone: what the loop has of its own; empty for none.
std::string CMainWnd::LoopVoiceDescription(const CLoop& loop) {
    std::string strVoice;
    if (loop.Channel() != CLoop::kSongChannel)
        strVoice = "channel " + std::to_string(loop.Channel());
    if (loop.Program() != CLoop::kSongProgram)
        strVoice += (strVoice.empty() ? "" : ", ") + std::string("program ") +
                    std::to_string(loop.Program());
    return strVoice;
}

CNoteWindow::ShownMarks CMainWnd::ShownLoopMarks() const {
    CNoteWindow::ShownMarks marks;
    const CLoop& loop = m_sequencer.CurrentLoop();
    const CSequencer::LoopPlay play = m_sequencer.PlayOf(m_sequencer.Bank().CurrentIndex());
    if (play.bCued || play.layer == LayerState::Joining)
        marks.nStartStep = 0;
    if (play.layer == LayerState::Leaving)
        marks.nEndStep = loop.StepCount();
    if (loop.Channel() != CLoop::kSongChannel)
        marks.strTag = "CH " + std::to_string(loop.Channel());
    if (loop.Program() != CLoop::kSongProgram)
        marks.strTag += (marks.strTag.empty() ? "" : " ") + std::string("PRG ") +
                        std::to_string(loop.Program());
    return marks;
}

// Every loop of the bank, each checked while it plays as a layer or is cued to join, and named by
// what it does; choosing one adds it or takes it out.
void CMainWnd::AddLayerMenu(QMenu& menu) {
    QMenu* pLayers = menu.addMenu(QString::fromLatin1(kLayersTitle));
    const CLoopBank& bank = m_sequencer.Bank();
    for (int i = 0; i < bank.Count(); ++i) {
        const CSequencer::LoopPlay play = m_sequencer.PlayOf(i);
        QString name = QStringLiteral("Loop %1").arg(i + 1);
        switch (play.layer) {
        case LayerState::Joining:
            name += QStringLiteral(" (cued to join)");
            break;
        case LayerState::Leaving:
            name += QStringLiteral(" (cued to leave)");
            break;
        case LayerState::Playing:
        case LayerState::None:
            if (play.bMain)
                name += QStringLiteral(" (the main loop)");
            break;
        }
        QAction* pAction = pLayers->addAction(name);
        pAction->setCheckable(true);
        pAction->setChecked(play.layer == LayerState::Playing || play.layer == LayerState::Joining);
        // The main loop plays once: it is no layer of its own.
        pAction->setEnabled(!play.bMain);
        QObject::connect(pAction, &QAction::triggered, this, [this, i] { OnToggleLayer(i); });
    }
}
