// The multimedia services: MIDI output and input devices by index, short messages, and the timer
// resolution, over the MIDI backend. (The engine keeps time on its own clock, EngineClock.h.)
//
// Threads: midiOutShortMsg from any thread, the engine's included; the other device functions and
// the timer resolution on the user-interface thread.
#pragma once

#include "platform/system/WinTypes.h"

struct HMIDIOUT__;
using HMIDIOUT = HMIDIOUT__*;
struct HMIDIIN__;
using HMIDIIN = HMIDIIN__*;

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT TIMERR_NOERROR = 0;
constexpr MMRESULT TIMERR_NOCANDO = 97;

constexpr DWORD CALLBACK_NULL = 0x00000000;
constexpr DWORD CALLBACK_WINDOW = 0x00010000;

constexpr int kMaxPnameLen = 32;

// A device's name, UTF-8 and cut to fit, is all the program reads of a device.
struct MIDIOUTCAPSA {
    char szPname[kMaxPnameLen];
};

struct MIDIINCAPSA {
    char szPname[kMaxPnameLen];
};

// Milliseconds.
struct TIMECAPS {
    UINT wPeriodMin;
};

UINT midiOutGetNumDevs();
MMRESULT midiOutGetDevCapsA(UINT uDeviceID, MIDIOUTCAPSA* pCaps, UINT cbCaps);
MMRESULT midiOutOpen(HMIDIOUT* phmo, UINT uDeviceID, DWORD_PTR dwCallback, DWORD_PTR dwInstance,
                     DWORD fdwOpen);
// Any thread; sends at once.
MMRESULT midiOutShortMsg(HMIDIOUT hmo, DWORD dwMsg);
// Ours: the audio clock the open output plays to (the engine then runs on it), null when none.
class IEngineClock;
IEngineClock* midiOutGetClock(HMIDIOUT hmo);
MMRESULT midiOutClose(HMIDIOUT hmo);

UINT midiInGetNumDevs();
MMRESULT midiInGetDevCapsA(UINT uDeviceID, MIDIINCAPSA* pCaps, UINT cbCaps);
// With CALLBACK_WINDOW, dwCallback is the receiving window's handle; each short message from the
// started device is posted to it as MM_MIM_DATA with the input handle in wParam and the packed
// message in lParam.
MMRESULT midiInOpen(HMIDIIN* phmi, UINT uDeviceID, DWORD_PTR dwCallback, DWORD_PTR dwInstance,
                    DWORD fdwOpen);
MMRESULT midiInStart(HMIDIIN hmi);
// Ours: from now on the device's sync messages (its MIDI clock, start, continue, stop and song
// position) also go to pInput as they arrive, on the backend's input thread; null stops that.
// pInput must stay alive until the device is closed: a message under way when it is replaced may
// still reach it.
class IRealTimeInput;
MMRESULT midiInSetRealTimeInput(HMIDIIN hmi, IRealTimeInput* pInput);
MMRESULT midiInClose(HMIDIIN hmi);

// The engine's clocks always run at their finest resolution: timeGetDevCaps gives a millisecond,
// and timeBeginPeriod and timeEndPeriod accept a period from it to 1000 s and change nothing.
MMRESULT timeGetDevCaps(TIMECAPS* ptc, UINT cbtc);
MMRESULT timeBeginPeriod(UINT uPeriod);
MMRESULT timeEndPeriod(UINT uPeriod);
