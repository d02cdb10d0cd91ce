// The built-in synthesizer: FluidSynth playing a General MIDI SoundFont of the system, rendered
// in an audio host's cycles (the native JACK backend's process cycle), through FluidSynth's own
// driver for whatever other audio output the machine has, or into buffers on demand (tests,
// benchmarks).
//
// Threads: Send from any thread (the engine's, program changes and echo on the user-interface
// thread). It never waits: the message goes into a lock-free ring with the frame it is due at,
// and the thread that renders takes it from there; a full ring drops the message and counts it.
// A message sent inside a slice of the host's clock is due at the slice's time (the engine's
// step or input, to the frame); any other is due at once. Rendered by a host, a cycle is split at
// the frames of the messages due in it: rendered up to one, the message played, on to the next;
// FluidSynth renders in blocks of kBlockFrames, so a note sounds from the first block that starts
// at or after its frame. A message due before the cycle plays at its start; one due in a later
// cycle waits for that cycle, and what was sent after it waits behind it. FluidSynth's own driver
// and Render play everything sent at the start of the next buffer. Open, OpenOn, Render and the
// destructor run on one thread, the owner's.
//
// FluidSynth is called by one thread at a time, so it runs with its thread-safe API off (no lock
// around each call): the SoundFont is loaded before rendering starts; from then on only the
// thread that renders (the host's, FluidSynth's audio thread or, offline, Render's caller) calls
// the synthesizer, everything sent reaching it through the ring; the destructor stops the
// rendering (the host lets go of it, or the driver goes) before it deletes the synthesizer.
// SampleRate reads the settings, which keep their own lock, not the synthesizer. Rendering runs
// in a real-time scope.
#pragma once

#include "platform/system/AudioSource.h"
#include "platform/system/ShortMessageRing.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

class IAudioHost;
class IDeviceOpenListener;

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;
typedef struct _fluid_audio_driver_t fluid_audio_driver_t;

// The audio driver that plays through a running JACK server.
inline constexpr const char* kJackAudioDriver = "jack";

class CFluidSynthDevice final : private IAudioSource {
public:
    static constexpr const char* kDeviceName = "Vortiplex synthesizer";
    // The system's General MIDI SoundFonts, in order of preference: the small one the setup
    // script installs, then others a distribution may have. Only these places are looked at.
    static constexpr std::array<const char*, 4> kSystemSoundFonts = {
        "/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
        "/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/soundfonts/default.sf2"};
    // FluidSynth's own block: what it renders at once inside, and so how late after its frame a
    // note may sound at most.
    static constexpr int kBlockFrames = 64;

    enum class Output {
        Audio, // the machine's audio output, played by FluidSynth's own audio thread
        // The same but for a JACK server: one the program has a client of but cannot reach now
        // (frozen, or not answered yet), which would hold whoever asks it anything.
        AudioWithoutJack,
        Offline, // nothing plays until Render is called
    };

    // Why the last Open or OpenOn on the calling thread gave null.
    enum class OpenFailure {
        None,
        NoSoundFont,   // no SoundFont of the list could be loaded
        NoAudioOutput, // no audio output could be opened, or the host renders no source now
        Other,         // FluidSynth itself could not be had
    };
    static OpenFailure LastOpenFailure();

    // Null when no SoundFont of the list can be loaded or, for Output::Audio, no audio output
    // can be opened.
    static std::unique_ptr<CFluidSynthDevice>
    Open(Output output, std::span<const char* const> soundFonts = kSystemSoundFonts);
    // Rendered in the host's cycles at the host's rate, each message from its frame. Null when
    // no SoundFont of the list can be loaded or the host renders no source now.
    static std::unique_ptr<CFluidSynthDevice>
    OpenOn(IAudioHost& host, IDeviceOpenListener* pListener = nullptr,
           std::span<const char* const> soundFonts = kSystemSoundFonts);
    ~CFluidSynthDevice();
    CFluidSynthDevice(const CFluidSynthDevice&) = delete;
    CFluidSynthDevice& operator=(const CFluidSynthDevice&) = delete;

    void Send(const MidiMessage& message);
    // Output::Offline: takes what was sent, then renders left.size() frames into both channels
    // (the two spans of one length).
    void Render(std::span<float> left, std::span<float> right);

    // Messages dropped because the ring was full.
    std::uint64_t DroppedCount() const { return m_nDropped.load(std::memory_order_relaxed); }
    // Frames a second.
    double SampleRate() const;
    // What FluidSynth's own audio driver buffers (its periods), in nanoseconds: how late a
    // message is heard at most, beyond the sound server's own latency; 0 offline and when a host
    // renders the synthesizer.
    std::int64_t BufferLatencyNs() const;
    // The FluidSynth audio driver that plays (kJackAudioDriver, "pulseaudio", ...); empty offline
    // and when a host renders the synthesizer.
    const std::string& AudioDriver() const { return m_audioDriver; }
    // The host that renders the synthesizer in its cycles; null when none does.
    IAudioHost* Host() const { return m_pHost; }

private:
    CFluidSynthDevice() = default;
    // The synthesizer with a SoundFont loaded, at dSampleRate frames a second (0: FluidSynth's
    // default); null when it cannot be had.
    static std::unique_ptr<CFluidSynthDevice> Make(double dSampleRate,
                                                   std::span<const char* const> soundFonts);
    bool LoadSoundFont(std::span<const char* const> soundFonts);
    bool StartAudio(bool bJackRuns);
    // FluidSynth's audio thread, once per buffer.
    static int OnAudio(void* pData, int nFrames, int nFx, float* apFx[], int nOut, float* apOut[]);
    // The host's real-time thread, once per cycle.
    void RenderCycle(ClockTime nStart, std::span<float> left, std::span<float> right) override;
    // The frame a message sent now is due at: the time of the host's slice running on this
    // thread, else at once.
    ClockTime DueFrame() const;
    // The next message due before nEnd, in the order sent; false when none is (a later one is
    // held until its cycle).
    bool TakeDue(ClockTime nEnd, TimedMidiMessage& message);
    // Renders frames [nFrom, nTo) of the two channels.
    void Write(std::span<float> left, std::span<float> right, std::size_t nFrom, std::size_t nTo);
    void TakeSent();
    void Play(const MidiMessage& message);

    CShortMessageRing m_ring;
    std::atomic<std::uint64_t> m_nDropped{0};
    // The renderer's own: a message taken from the ring before its cycle came.
    TimedMidiMessage m_held;
    bool m_bHeld = false;
    fluid_settings_t* m_pSettings = nullptr;
    fluid_synth_t* m_pSynth = nullptr;
    fluid_audio_driver_t* m_pDriver = nullptr;
    std::string m_audioDriver;
    IAudioHost* m_pHost = nullptr;
    const void* m_pHostClock = nullptr; // the host's CycleClock, null when no host renders
};
