// The 25 hot-spots of the skin that act as buttons, by index into kHotSpotRects
// (skin/SkinLayout.h). Velocity button k, hot-spot 11 + k, gives new notes velocity 12 x (k + 1).
#pragma once

enum HotSpot {
    kNewSong = 0,
    kOpenSong = 1,
    kSaveSong = 2,
    kMidiSettings = 3,
    kHelp = 4,
    kProgramDown = 5,
    kProgramUp = 6,
    kTempoDown = 7,
    kTempoUp = 8,
    kShortenLoop = 9,
    kLengthenLoop = 10,
    kFirstVelocityHotSpot = 11,
    kLastVelocityHotSpot = 20,
    kPreviousLoop = 21,
    kNextLoop = 22,
    kPlay = 23,
    kStop = 24,
};
