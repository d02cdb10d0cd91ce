// The multimedia services: MIDI output and input devices by index, short messages, and the
// periodic timer, over the MIDI backend and the timer service.
//
// Threads: midiOutShortMsg from any thread, the other device functions on the user-interface
// thread; the timer functions from any thread, a timer's own callback included.
#pragma once

#include "platform/system/PeriodicTimers.h"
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
constexpr UINT TIME_PERIODIC = 0x0001;
// Ours, for timeSetEventExact: called inside a timer callback, the new timer's first tick falls on
// the calling timer's next deadline rather than one period from now.
constexpr UINT TIME_ON_CALLER_GRID = 0x1000;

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
MMRESULT midiInClose(HMIDIIN hmi);

// The timer service always runs at its finest resolution, a millisecond: timeGetDevCaps gives it,
// and timeBeginPeriod and timeEndPeriod accept a period from it to 1000 s and change nothing.
MMRESULT timeGetDevCaps(TIMECAPS* ptc, UINT cbtc);
MMRESULT timeBeginPeriod(UINT uPeriod);
MMRESULT timeEndPeriod(UINT uPeriod);
UINT timeSetEvent(UINT uDelay, UINT uResolution, LPTIMECALLBACK lpTimeProc, DWORD_PTR dwUser,
                  UINT fuEvent);
// timeSetEvent with a period of dwMicroseconds / dwDivisor microseconds, for periods that are no
// whole number of milliseconds (a step at most tempos). With TIME_ON_CALLER_GRID (and
// TIME_PERIODIC) a timer set by a tick carries on that tick's grid. 0 when it cannot be set.
UINT timeSetEventExact(DWORD dwMicroseconds, DWORD dwDivisor, LPTIMECALLBACK lpTimeProc,
                       DWORD_PTR dwUser, UINT fuEvent);
MMRESULT timeKillEvent(UINT uTimerID);
