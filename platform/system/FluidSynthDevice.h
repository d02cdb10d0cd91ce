// The built-in synthesizer: FluidSynth playing a General MIDI SoundFont of the system through
// whatever audio output the machine has, or rendered into buffers on demand (tests, benchmarks).
//
// Threads: Send from any thread (the playback step on the timer thread, program changes and echo
// on the user-interface thread). It never waits: the message goes into a lock-free ring that the
// audio thread empties before each buffer it renders, so a note-on sounds from the next buffer
// on; a full ring drops the message and counts it. Open, Render and the destructor run on one
// thread, the owner's.
//
// FluidSynth is called by one thread at a time, so it runs with its thread-safe API off (no lock
// around each call): Open loads the SoundFont before the audio thread starts; from then on only
// the audio thread (or, offline, Render's caller) calls the synthesizer, everything sent reaching
// it through the ring; the destructor stops the audio thread before it deletes the synthesizer.
// SampleRate reads the settings, which keep their own lock, not the synthesizer. The audio
// callback, and Render that stands for it, run in a real-time scope.
#pragma once

#include "platform/system/ShortMessageRing.h"
#include "platform/system/WinTypes.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;
typedef struct _fluid_audio_driver_t fluid_audio_driver_t;

// The audio driver that plays through a running JACK server.
inline constexpr const char* kJackAudioDriver = "jack";

class CFluidSynthDevice {
public:
    static constexpr const char* kDeviceName = "Vortiplex synthesizer";
    // The system's General MIDI SoundFonts, in order of preference: the small one the setup
    // script installs, then others a distribution may have. Only these places are looked at.
    static constexpr std::array<const char*, 4> kSystemSoundFonts = {
        "/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
        "/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/soundfonts/default.sf2"};

    enum class Output {
        Audio,   // the machine's audio output, played by FluidSynth's own audio thread
        Offline, // nothing plays until Render is called
    };

    // Null when no SoundFont of the list can be loaded or, for Output::Audio, no audio output
    // can be opened.
    static std::unique_ptr<CFluidSynthDevice>
    Open(Output output, std::span<const char* const> soundFonts = kSystemSoundFonts);
    ~CFluidSynthDevice();
    CFluidSynthDevice(const CFluidSynthDevice&) = delete;
    CFluidSynthDevice& operator=(const CFluidSynthDevice&) = delete;

    // A packed short message (status in bits 0-7, data in 8-15 and 16-23).
    void Send(DWORD dwMsg);
    // Output::Offline: takes what was sent, then renders left.size() frames into both channels
    // (the two spans of one length).
    void Render(std::span<float> left, std::span<float> right);

    // Messages dropped because the ring was full.
    std::uint64_t DroppedCount() const { return m_nDropped.load(std::memory_order_relaxed); }
    // Frames a second.
    double SampleRate() const;
    // The FluidSynth audio driver that plays (kJackAudioDriver, "pulseaudio", ...); empty offline.
    const std::string& AudioDriver() const { return m_audioDriver; }

private:
    CFluidSynthDevice() = default;
    bool LoadSoundFont(std::span<const char* const> soundFonts);
    bool StartAudio(bool bJackRuns);
    // FluidSynth's audio thread, once per buffer.
    static int OnAudio(void* pData, int nFrames, int nFx, float* apFx[], int nOut, float* apOut[]);
    void TakeSent();
    void Play(DWORD dwMsg);

    CShortMessageRing m_ring;
    std::atomic<std::uint64_t> m_nDropped{0};
    fluid_settings_t* m_pSettings = nullptr;
    fluid_synth_t* m_pSynth = nullptr;
    fluid_audio_driver_t* m_pDriver = nullptr;
    std::string m_audioDriver;
};
