// The sequencer: the bank of loops and the player that plays them, the MIDI output and input
// ports, the settings that steer them (tempo, program, channels, the first control note, echo,
// the devices) and the rules that decide what a command, a loop key or a MIDI message does. It
// knows no window: whoever shows it drains its events (TakeEvent), woken by the IEngineWake it
// gave, and reads its queries; no command it is given waits for the engine.
//
// The engine plays on the clock of the output it plays to: an output with an audio clock (a JACK
// port, the built-in synthesizer rendering through JACK) runs it in JACK's process cycle; any
// other output on the sequencer's own deadline clock.
//
// A MIDI message from the input port is judged by the engine (CLoopPlayer::OnMidiInData) on its
// clock's thread as soon as it comes: on JACK, in the cycle it arrives (the input port's cycle is
// the engine's); elsewhere the input device (CMidiIn) hands it, on its backend's thread, to the
// deadline clock, which runs the engine with it at once. A control note cues a loop or stops
// playback, a layer note adds a loop as a layer or takes it out; any other message on the input
// channel is echoed through the output port (CMidiOut) straight to its backend, in the same cycle
// on JACK. The engine tells whoever shows it of every message (EngineEvent::MidiActivity), or hands
// a note-on to the learner while one is set.
//
// Recording: armed from the window (SetRecordArmed, ToggleRecordArmed) or by the record control of
// the input, the engine records what the input plays into the loop that plays
// (core/TakeRecorder.h), and the sequencer writes it into the loops as it drains the engine's
// events (core/TakeWriter.h), each take told to the edit history that registered
// (SetTakeHistory) as one step to undo. The window hears of the state (EngineEvent::RecordState)
// and of cells written (EngineEvent::TakeWritten).
//
// Threads: user-interface thread only, but for what the engine does on its clock's thread.
#pragma once

#include "core/EngineEvents.h"
#include "core/InputRules.h"
#include "core/LoopBank.h"
#include "core/LoopPlayer.h"
#include "core/RecordSettings.h"
#include "core/TakeWriter.h"
#include "midi/MidiOut.h"
#include "platform/system/DeadlineClock.h"
#include "platform/system/MidiBackend.h"

#include <memory>
#include <string>
#include <vector>

class CMidiIn;

// Learns the first control note from the input (the MIDI settings dialog while it is open): while
// one is set it takes every message, and nothing else happens to them. It hears of a note-on
// through the sequencer's TakeEvent. User-interface thread.
class IStartNoteLearner {
public:
    // The channel, 1 to 16, whose note-ons become the first control note.
    virtual int LearningChannel() const = 0;
    virtual void OnStartNoteLearned(int nNote) = 0;
    // A controller on the learning channel: for a control that may be one (the record control).
    virtual void OnControllerLearned(int /*nController*/) {}

protected:
    ~IStartNoteLearner() = default;
};

class CSequencer final : private IMidiSystemListener, private IPortOpenListener {
public:
    static constexpr int kDefaultTempo = 120;

    // pWake wakes whoever drains the events (it must outlive the sequencer); null: it drains on
    // its own. Until a device is selected the ports have none and the MIDI system is not asked
    // anything.
    explicit CSequencer(IEngineWake* pWake = nullptr);
    // Stops playback, then closes the ports and frees the loops.
    ~CSequencer();
    CSequencer(const CSequencer&) = delete;
    CSequencer& operator=(const CSequencer&) = delete;

    CLoopBank& Bank() { return m_bank; }
    const CLoopBank& Bank() const { return m_bank; }
    CLoop& CurrentLoop() const { return m_bank.CurrentLoop(); }
    // The loop that plays, null when none, as the engine last published it: what a command did
    // shows here once the engine has taken it, at its next slice.
    const CLoop* PlayingLoop() const { return m_player.PlayingLoop(); }
    const CLoopPlayer& Player() const { return m_player; }

    // Playback: each command goes into the engine's queue and returns at once. The current loop
    // from its first step, stopping whatever plays.
    void PlayCurrentLoop();
    void StopPlaying();
    // Stops the current loop if it plays; another loop goes on.
    void StopCurrentLoop();
    // Loop i takes over at the end of the playing loop's pass, or starts at once when nothing
    // plays; there being no loop i stops playback.
    void CueLoop(int i);
    // Loop i joins as a layer at the next bar line of what plays (at once when nothing does), or,
    // as a layer, leaves at the end of its pass; the same again takes back a join or leave cued
    // (CLoopPlayer::ToggleLayer). There being no loop i does nothing.
    void ToggleLayer(int i);
    // What loop i does, as the engine last said: the main loop, cued to take over as the main
    // loop, and as a layer.
    struct LoopPlay {
        bool bMain = false;
        bool bCued = false;
        LayerState layer = LayerState::None;
        bool IsSounding() const {
            return bMain || layer == LayerState::Playing || layer == LayerState::Leaving;
        }
    };
    LoopPlay PlayOf(int i) const;
    // Whether anything sounds, the main loop or a layer, as the engine last said.
    bool AnythingPlays() const;
    // The channel and program loop i plays with: its own or the song's (CLoop::kSongChannel,
    // CLoop::kSongProgram); a change marks the song changed. Its program goes out when it next
    // starts.
    void SetLoopChannelAndProgram(int i, int nChannel, int nProgram);
    // Re-times the current loop if it is the one playing.
    void ApplyTempo();
    // A program change with the program on the output channel (which the engine is told of, so
    // that a loop's own program on that channel goes out again when it next starts).
    void SendProgram();
    // The tempo or program one up (+1) or down (-1), from either end of its range to the other.
    // Neither takes effect until ApplyTempo or SendProgram.
    void StepTempo(int d);
    void StepProgram(int d);
    // The settings and loops of a song read whole, in place of the bank's; whatever played stops.
    void ReplaceSong(int nTempo, int nOutChannel, int nProgram,
                     std::vector<std::unique_ptr<CLoop>> loops);

    // The events the engine has for whoever shows it, oldest first (core/EngineEvents.h); false
    // when none waits, and the wake is armed for the next. The sequencer does its own part of each
    // first: it frees what the engine let go of (EngineRan, never given), hands a note-on to the
    // learner (StartNoteLearned, never given), on the MIDI system's loss makes both sides None
    // (MidiSystemLost, given with which side had a device, a device still asked for included),
    // gives how the port it has now opened (OutputOpened, OutputRefused, InputOpened,
    // InputRefused: a refused side is None by then) and, the lists changed, first opens a device
    // that waited for them (DevicesChanged).
    bool TakeEvent(EngineEvent& event);

    // The ports. A new choice replaces the port whole; how it went comes as an event: at once
    // (taken with the next TakeEvent) for a backend that opens at once, once the MIDI system has
    // answered otherwise, however long that takes. False when the device is refused at once, and
    // the side is None then; true when it is open or on its way. A device asked for before the
    // MIDI system has said what devices it has (a sound server still to answer) waits for the
    // lists, and is found then by the name it had when asked for. A new output device stops
    // playback first: the loop's note-offs go out through the port that closes, which lets go of
    // the device before the new one opens (the engine let go of the clock meanwhile: one slice
    // under way waited out at most).
    bool SelectMidiOut(int nDevice);
    bool SelectMidiIn(int nDevice);
    // The device the settings name: by its name in the lists, else at nDevice while the lists
    // hold that many, else the first; once the MIDI system is ready, as SelectMidiOut waits.
    void ChooseMidiOut(const std::string& name, int nDevice);
    void ChooseMidiIn(const std::string& name, int nDevice);
    // Whether the device chosen is still on its way (waiting for the lists or for its system's
    // answer).
    bool IsOutputOpening() const;
    bool IsInputOpening() const;
    // Whoever shows the sequencer is going: playback stops, both ports close and input already on
    // its way is dropped, so nothing more is played or heard. The choices of device stay, to be
    // kept in the settings.
    void Close();
    // The index of the device chosen; for None, the None index of the lists as they are now, so
    // that None stays None when a device comes or goes (the count it was chosen at may name a
    // device by then).
    int OutDevice() const;
    // Why the last output device chosen could not be opened (CMidiOut::OpenResult).
    OutputOpen OutOpenResult() const;
    int InDevice() const;
    // The devices' names when they were chosen, kept in the settings beside the indexes.
    const std::string& OutDeviceName() const { return m_strOutDeviceName; }
    const std::string& InDeviceName() const { return m_strInDeviceName; }
    // Sends through the output port (a device's None drops it), as it is.
    void SendOut(const MidiMessage& message);

    // While a learner is set, the engine hands it every note-on and controller of the input
    // (through TakeEvent) and judges nothing else.
    void SetStartNoteLearner(IStartNoteLearner* pLearner);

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
    // The note that adds loop 0 as a layer, the loops after it on the notes above (one a loop, and
    // no stop note); InputRules::kNoLayerNote, the first setting, for none.
    int LayerNote() const { return m_rules.nLayerNote; }
    void SetLayerNote(int nNote);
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

    // Recording. Arming takes effect when the engine takes the command, placed back by the
    // latency the user heard the loop with; the toggle goes by the engine's own state, which the
    // input's record control toggles too.
    void SetRecordArmed(bool bArmed);
    void ToggleRecordArmed();
    // Off, armed, counting in or recording, as the engine last published it.
    RecordState RecordingState() const { return m_player.RecordingState(); }
    bool IsRecordArmed() const { return RecordingState() != RecordState::Off; }
    // The take mode, count-in, metronome and record control (core/RecordSettings.h).
    const RecordSettings& Recording() const { return m_recording; }
    void SetRecording(const RecordSettings& settings);
    // Who hears of every take, as one step to undo; null: nobody. The history must outlive its
    // registration.
    void SetTakeHistory(ITakeHistory* pHistory) { m_takeWriter.SetHistory(pHistory); }
    ITakeHistory* TakeHistory() const { return m_takeWriter.History(); }

private:
    // A side's choice: the port asked for it has its number; while held, it waits for the
    // lists, to be found by name (or index) then.
    struct DeviceChoice {
        std::uint32_t nRequest = 0;
        bool bHeld = false;
        bool bOpening = false; // its port is on its way: the outcome is still to be taken
        std::string heldName;
        int nHeldDevice = 0;
        OutputOpen refusal = OutputOpen::Opened; // of the last refused choice
    };
    // A backend's thread: the MIDI system went away, or its lists changed. The sequencer hears
    // of it in TakeEvent.
    void OnMidiSystemLost() override;
    void OnMidiDevicesChanged() override;
    // Whichever thread finished a port's open.
    void OnPortOpenDone(std::uint32_t nRequest, OutputOpen result) override;
    // The ports made afresh, their outcomes told with a new request's number.
    bool OpenOut(int nDevice);
    bool OpenIn(int nDevice);
    // A choice made while the lists are not known: kept until they are.
    void HoldOut(const std::string& name, int nDevice);
    void HoldIn(const std::string& name, int nDevice);
    // The lists are known: choices held are made now.
    void ChooseHeldDevices();
    // A port's outcome, given to the window as the event the side's kind says; false for one of
    // a port that has gone.
    bool TakeOpenDone(EngineEvent& event, bool bOutput);
    // Both sides go to None, the loop that played stops; the event says which side had a device.
    void LoseMidiSystem(EngineEvent& event);
    // The engine's clock for the output port as it is now: the port's audio clock, or the one it
    // keeps deadlines on.
    IEngineClock& ClockOfOutput();
    IEngineClock& TimerClock();
    void ShowRulesToEngine();
    // The transport of the output's clock, led or not as the mode says; the one of a clock given
    // up lets go.
    void ShowTransportTheLead(ITransport* pGivenUp);
    // Where the input port hands what it hears: the engine's clock, unless its cycles bring it.
    void ShowInputTheEngine();
    // A setting a song file keeps took a new value.
    void NoteSongSettingChanged(int nOld, int nNew);

    IStartNoteLearner* m_pLearner = nullptr;
    bool m_bClosed = false;
    // Before the player, which posts to them and plays on them, so that they go after: the
    // events, the Link session (made when first joined) and the deadline clock.
    CEngineEvents m_events;
    std::unique_ptr<ILinkSession> m_pLink;
    CDeadlineClock m_deadlineClock;
    CLoopPlayer m_player;
    CLoopBank m_bank{m_player};
    InputRules m_rules;
    RecordSettings m_recording;
    CTakeWriter m_takeWriter{m_bank, m_player.RecordedTakes()};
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
    DeviceChoice m_outChoice;
    DeviceChoice m_inChoice;
    std::uint32_t m_nRequests = 0;
};
