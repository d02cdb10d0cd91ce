// Draws the three skins: the control panel at rest ("MainScreen"), every button pressed on a
// plain background ("PressedScreen"), and the piano-key strip ("Keyboard").
//
// The panel honours the places the main window relies on: the 25 hot-spot rectangles hold their
// buttons (a button is drawn inside its rectangle only, so a pressed button swapped in by a clip
// to that rectangle meets the panel without a seam), the two number rectangles are plain display
// glass for the numbers written over them, and the grid area is the well of the note editor.
#pragma once

#include "skin/SkinLayout.h"
#include "tools/RgbCanvas.h"

#include <string_view>

class CSkinArtist {
public:
    static constexpr int kKeyboardWidth = 24;
    static constexpr int kNotes = 128;
    static constexpr int kBandHeight = 12; // pixel rows a note
    static constexpr int kKeyboardHeight = kNotes * kBandHeight;

    // The hot-spot rectangles of the main window, by index.
    static constexpr const SkinRect* kHot = kHotSpotRects;
    static constexpr SkinRect kProgramNumber = kProgramNumberRect;
    static constexpr SkinRect kTempoNumber = kTempoNumberRect;
    static constexpr SkinRect kGridArea{9, 98, 502, 303};

    CRgbCanvas MainScreen() const;
    CRgbCanvas PressedScreen() const;
    CRgbCanvas Keyboard() const;

private:
    enum class Symbol {
        NewPage,
        OpenFolder,
        Floppy,
        MidiInOut,
        Help,
        Left,
        Right,
        Minus,
        Plus,
        Digit,
        LoopPrevious,
        LoopNext,
        Play,
        Stop
    };

    void Panel(CRgbCanvas& canvas) const;
    void Screw(CRgbCanvas& canvas, int cx, int cy) const;
    void NoteEditorFrame(CRgbCanvas& canvas) const;
    void Grille(CRgbCanvas& canvas, const SkinRect& area) const;
    void NumberDisplay(CRgbCanvas& canvas, const SkinRect& number, std::string_view label) const;
    void Title(CRgbCanvas& canvas) const;
    void Labels(CRgbCanvas& canvas) const;
    void Buttons(CRgbCanvas& canvas, bool bPressed) const;
    void Button(CRgbCanvas& canvas, int nHot, bool bPressed) const;
    void DrawSymbol(CRgbCanvas& canvas, Symbol symbol, int nHot, double cx, double cy,
                    bool bPressed) const;
    void KeyBand(CRgbCanvas& canvas, int nNote) const;

    static Symbol SymbolOf(int nHot);
};
