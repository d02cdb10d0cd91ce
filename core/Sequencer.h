// The sequencer: the bank of loops and the player that plays them, the MIDI output and input
// ports, the settings that steer them (tempo, program, channels, the first control note, echo,
// the devices) and the rules that decide what a command, a loop key or a MIDI message does. It
// knows no window: whoever shows it is told through the view it is given, the play position
// through the position sink, and input arrives as messages posted to its own inbox.
//
// A MIDI message from the input port goes: the input device (CMidiIn) posts MM_MIM_DATA to the
// sequencer's inbox; OnMidiInData judges it (a control note cues a loop or stops playback, any
// other message on the input channel is echoed); an echo goes out through the output port
// (CMidiOut).
//
// Threads: user-interface thread only, but for what the player does on the timer thread.
#pragma once

#include "core/LoopBank.h"
#include "core/LoopPlayer.h"
#include "platform/system/MessageTarget.h"
#include "platform/system/WinTypes.h"

#include <memory>
#include <string>
#include <vector>

class CMidiIn;
class CMidiOut;

// What the sequencer tells whoever shows it. User-interface thread.
class ISequencerView {
public:
    // A message arrived from the input device while nothing was learning from it.
    virtual void OnMidiActivity() = 0;
    // The MIDI system went away (a sound server stopped): both ports are None now. The flags say
    // which side had a device before.
    virtual void OnMidiSystemLost(bool bHadOutput, bool bHadInput) = 0;

protected:
    ~ISequencerView() = default;
};

// Learns the first control note from the input (the MIDI settings dialog while it is open): while
// one is set it takes every message, and nothing else happens to them. User-interface thread.
class IStartNoteLearner {
public:
    // The channel, 1 to 16, whose note-ons become the first control note.
    virtual int LearningChannel() const = 0;
    virtual void OnStartNoteLearned(int nNote) = 0;

protected:
    ~IStartNoteLearner() = default;
};

class CSequencer final : private IMessageTarget {
public:
    static constexpr int kDefaultTempo = 120;

    // Both must outlive the sequencer; either may be null. Until a device is selected the ports
    // have none and the MIDI system is not asked anything.
    CSequencer(ILoopPositionSink* pPositions, ISequencerView* pView);
    // Stops playback, then closes the ports and frees the loops.
    ~CSequencer();
    CSequencer(const CSequencer&) = delete;
    CSequencer& operator=(const CSequencer&) = delete;

    CLoopBank& Bank() { return m_bank; }
    const CLoopBank& Bank() const { return m_bank; }
    CLoop& CurrentLoop() const { return m_bank.CurrentLoop(); }
    // The loop that plays, null when none.
    const CLoop* PlayingLoop() const { return m_player.PlayingLoop(); }
    const CLoopPlayer& Player() const { return m_player; }

    // Playback. The current loop from its first step, stopping whatever plays.
    void PlayCurrentLoop();
    void StopPlaying();
    // Stops the current loop if it plays; another loop goes on.
    void StopCurrentLoop();
    // Loop i takes over at the end of the playing loop's pass, or starts at once when nothing
    // plays; there being no loop i stops playback.
    void CueLoop(int i);
    // Re-times the current loop if it is the one playing.
    void ApplyTempo();
    // A program change with the program on the output channel.
    void SendProgram();
    // The tempo or program one up (+1) or down (-1), from either end of its range to the other.
    // Neither takes effect until ApplyTempo or SendProgram.
    void StepTempo(int d);
    void StepProgram(int d);
    // The settings and loops of a song read whole, in place of the bank's; whatever played stops.
    void ReplaceSong(int nTempo, int nOutChannel, int nProgram,
                     std::vector<std::unique_ptr<CLoop>> loops);

    // The ports. A new choice replaces the port whole; false when the device cannot be had, and
    // the side is None then. A new output device stops playback first: the loop sends through
    // the port that closes.
    bool SelectMidiOut(int nDevice);
    bool SelectMidiIn(int nDevice);
    // Whoever shows the sequencer is going: playback stops, both ports close and input already on
    // its way is dropped, so nothing more is played or heard. The choices of device stay, to be
    // kept in the settings.
    void Close();
    int OutDevice() const { return m_nOutDevice; }
    int InDevice() const { return m_nInDevice; }
    // The devices' names when they were chosen, kept in the settings beside the indexes.
    const std::string& OutDeviceName() const { return m_strOutDeviceName; }
    const std::string& InDeviceName() const { return m_strInDeviceName; }
    // Sends through the output port (a device's None drops it): the packed short message as it is.
    void SendOut(DWORD dwMsg);

    // MIDI input. One message from the input device, in arrival order: while a learner is set it
    // takes every message; otherwise the view hears of it, and a note-on on the input channel in
    // the control range cues a loop or stops playback, while every other message on that channel
    // is echoed on the output channel when echo is on.
    void OnMidiInData(DWORD dwMsg);
    // The MIDI system went away: both sides go to None, the loop that played stops, and the view
    // is told.
    void OnMidiSystemLost();
    void SetStartNoteLearner(IStartNoteLearner* pLearner) { m_pLearner = pLearner; }
    // The inbox that the input port delivers to and the MIDI system reports its loss to.
    HWND Inbox() const { return m_hInbox; }

    // Settings, in their ranges: tempo 30 to 480, program 0 to 127, channels 1 to 16.
    int Tempo() const { return m_nTempo; }
    void SetTempo(int nTempo);
    int Program() const { return m_nProgram; }
    void SetProgram(int nProgram) { m_nProgram = nProgram; }
    int OutChannel() const { return m_player.OutChannel(); }
    void SetOutChannel(int nChannel) { m_player.SetOutChannel(nChannel); }
    int InChannel() const { return m_nInChannel; }
    void SetInChannel(int nChannel) { m_nInChannel = nChannel; }
    // The note that cues loop 0; the loops after it cue on the notes above, and the note after
    // the last loop's stops playback.
    int StartNote() const { return m_nStartNote; }
    void SetStartNote(int nNote) { m_nStartNote = nNote; }
    bool Echo() const { return m_bEcho; }
    void SetEcho(bool bEcho) { m_bEcho = bEcho; }

private:
    LRESULT OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool IsControlNote(DWORD dwMsg) const;
    void Echo(DWORD dwMsg);

    ISequencerView* m_pView;
    IStartNoteLearner* m_pLearner = nullptr;
    HWND m_hInbox;
    CLoopPlayer m_player;
    CLoopBank m_bank{m_player};
    int m_nTempo = kDefaultTempo;
    int m_nProgram = 0;
    int m_nInChannel = 1;
    int m_nStartNote = 0;
    bool m_bEcho = false;
    int m_nOutDevice = 0;
    int m_nInDevice = 0;
    std::string m_strOutDeviceName;
    std::string m_strInDeviceName;
    // Never null while the sequencer lives.
    std::unique_ptr<CMidiOut> m_pMidiOut;
    std::unique_ptr<CMidiIn> m_pMidiIn;
};
