// The sequencer: the bank of loops and the player that plays them, the MIDI output and input
// ports, the settings that steer them (tempo, program, channels, the first control note, echo,
// the devices) and the rules that decide what a command, a loop key or a MIDI message does. It
// knows no window: whoever shows it is told through the view it is given, the play position
// through the position sink, and input arrives as messages posted to its own inbox.
//
// The engine plays on the clock of the output it plays to: an output with an audio clock (a JACK
// port, the built-in synthesizer rendering through JACK) runs it in JACK's process cycle; any
// other output on the sequencer's own deadline clock.
//
// A MIDI message from the input port goes: on JACK, the input port's cycle hands it to the engine
// (CLoopPlayer), which judges it there (a control note cues a loop or stops playback, any other
// message on the input channel is echoed through the output port, CMidiOut, in the same cycle);
// elsewhere the input device (CMidiIn) posts MM_MIM_DATA to the sequencer's inbox and
// OnMidiInData hands it to the engine. Either way the inbox hears of every message, for the view
// and the learner.
//
// Threads: user-interface thread only, but for what the engine does on its clock's thread.
#pragma once

#include "core/InputRules.h"
#include "core/LoopBank.h"
#include "core/LoopPlayer.h"
#include "platform/system/DeadlineClock.h"
#include "platform/system/MMSystem.h"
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
    // The index of the device chosen; for None, the None index of the lists as they are now, so
    // that None stays None when a device comes or goes (the count it was chosen at may name a
    // device by then).
    int OutDevice() const;
    // Why the last output device chosen could not be opened (CMidiOut::OpenResult).
    MMRESULT OutOpenResult() const;
    int InDevice() const;
    // The devices' names when they were chosen, kept in the settings beside the indexes.
    const std::string& OutDeviceName() const { return m_strOutDeviceName; }
    const std::string& InDeviceName() const { return m_strInDeviceName; }
    // Sends through the output port (a device's None drops it): the packed short message as it is.
    void SendOut(DWORD dwMsg);

    // MIDI input. One message from the input device, in arrival order: while a learner is set it
    // takes every message; otherwise the view hears of it, and unless the engine judged it in
    // its cycle already it is handed to the engine, where a note-on on the input channel in the
    // control range cues a loop or stops playback, and every other message on that channel is
    // echoed on the output channel when echo is on.
    void OnMidiInData(DWORD dwMsg);
    // The MIDI system went away: both sides go to None, the loop that played stops, and the view
    // is told.
    void OnMidiSystemLost();
    void SetStartNoteLearner(IStartNoteLearner* pLearner);
    // The inbox that the input port delivers to and the MIDI system reports its loss to.
    HWND Inbox() const { return m_hInbox; }

    // Settings, in their ranges: tempo 30 to 480, program 0 to 127, channels 1 to 16.
    int Tempo() const { return m_nTempo; }
    void SetTempo(int nTempo);
    int Program() const { return m_nProgram; }
    void SetProgram(int nProgram);
    int OutChannel() const { return m_player.OutChannel(); }
    void SetOutChannel(int nChannel);
    // The revision of the last change of what a song file keeps: the bank's loops, the tempo, the
    // program and the output channel (core/Revision.h).
    Revision LastChange() const;
    int InChannel() const { return m_rules.nInChannel; }
    void SetInChannel(int nChannel);
    // The note that cues loop 0; the loops after it cue on the notes above, and the note after
    // the last loop's stops playback.
    int StartNote() const { return m_rules.nStartNote; }
    void SetStartNote(int nNote);
    bool Echo() const { return m_rules.bEcho; }
    void SetEcho(bool bEcho);
    // MIDI clock on the output port while playback runs (see CLoopPlayer::SetClockOut).
    bool SendClock() const { return m_bSendClock; }
    void SetSendClock(bool bOn);
    // Following the MIDI clock of the input port (see CLoopPlayer::SetFollowClock).
    bool FollowClock() const { return m_bFollowClock; }
    void SetFollowClock(bool bOn);
    // JACK's transport: off, followed or led (see CLoopPlayer::SetTransportMode). An output
    // without a transport (anything but a JACK port or the synthesizer on JACK) neither follows
    // nor leads; the choice stays and holds once the output has one.
    TransportMode JackTransport() const { return m_transportMode; }
    void SetJackTransport(TransportMode mode);
    // Whether the program leads the transport now, or waits for another timebase master to let
    // go of it.
    TransportLead TransportLeadState();
    // Whether the tempo is another's: the MIDI clock's or the transport's. The tempo settings
    // change nothing then.
    bool FollowsTempo() const { return m_bFollowClock || m_transportMode == TransportMode::Follow; }
    // The tempo followed, in beats a minute, rounded; 0 while none is heard.
    int FollowedTempo() const { return m_player.FollowedTempo(); }
    // Ableton Link (see CLoopPlayer::SetLink): the session joined or left. The choice stays in a
    // build without Link (LinkAvailable false), where nothing is joined.
    static bool LinkAvailable() { return LinkSessionsAvailable(); }
    bool UsesLink() const { return m_bLink; }
    void SetLink(bool bOn);
    // The other programs in the session; 0 when none is joined.
    std::size_t LinkPeers() const;
    // The session's tempo, when another program changed it since the last look, becomes the tempo
    // setting (rounded; the song's tempo); whether it did, for whoever shows the tempo to draw it
    // again. The tempo commands take it up first themselves.
    bool TakeLinkTempo();

private:
    LRESULT OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The engine's clock for the output port as it is now: the port's audio clock, or the one it
    // keeps deadlines on.
    IEngineClock& ClockOfOutput();
    IEngineClock& TimerClock();
    void ShowRulesToEngine();
    // The transport of the output's clock, led or not as the mode says; the one of a clock given
    // up lets go.
    void ShowTransportTheLead(ITransport* pGivenUp);
    void ShowInputTheClock();
    // A setting a song file keeps took a new value.
    void NoteSongSettingChanged(int nOld, int nNew);

    ISequencerView* m_pView;
    IStartNoteLearner* m_pLearner = nullptr;
    HWND m_hInbox;
    // Before the player, which plays with them, so that they go after: the Link session, made
    // when first joined, and the deadline clock.
    std::unique_ptr<ILinkSession> m_pLink;
    CDeadlineClock m_deadlineClock;
    CLoopPlayer m_player;
    CLoopBank m_bank{m_player};
    InputRules m_rules;
    bool m_bSendClock = false;
    bool m_bFollowClock = false;
    TransportMode m_transportMode = TransportMode::Off;
    bool m_bLink = false;
    double m_dLinkTempoSeen = 0; // the session's, at the last look
    int m_nTempo = kDefaultTempo;
    int m_nProgram = 0;
    // Of the last change of the tempo, program or output channel.
    Revision m_nLastChange = 0;
    int m_nOutDevice = 0;
    int m_nInDevice = 0;
    std::string m_strOutDeviceName;
    std::string m_strInDeviceName;
    // Never null while the sequencer lives. A port that is replaced is retired to the player.
    std::unique_ptr<CMidiOut> m_pMidiOut;
    std::unique_ptr<CMidiIn> m_pMidiIn;
};
