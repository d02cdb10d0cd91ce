/*
 * Answers each guide note heard on one JACK client with a note played on another. EarProcess
 * records the guide's frame, works out when the answer's note-on and note-off are due and pushes
 * both into m_toHands; HandsProcess pops them into a waiting list and writes each in the cycle its
 * frame falls in. Both callbacks count in the server's frame time, so a frame worked out in one
 * holds in the other. The latency callbacks only declare figures on the ports; the delays
 * themselves come from the arithmetic in EarProcess.
 */
#include "e2e/JackPlayAlong.h"

#include <jack/midiport.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::uint8_t kNoteOff = 0x80;
// The low four bits of a status byte are the channel, so a guide note counts on whichever channel
// it arrives.
constexpr std::uint8_t kKindMask = 0xF0;

} // namespace

CJackPlayAlong::CJackPlayAlong(const std::string& serverName, jack_nframes_t nPlaybackLatency,
                               jack_nframes_t nCaptureLatency, int nGuideNote,
                               std::int64_t nStepFrames, int nChannel, std::vector<Answer> answers)
    : m_nPlaybackLatency(nPlaybackLatency), m_nCaptureLatency(nCaptureLatency),
      m_nGuideNote(nGuideNote), m_nStepFrames(nStepFrames),
      m_channelBits(static_cast<std::uint8_t>(nChannel - 1)), m_answers(std::move(answers)),
      m_ear(serverName, "vxear", "in", JackPortIsInput, EarProcess, this, EarLatency),
      m_hands(serverName, "vxhands", "out", JackPortIsOutput, HandsProcess, this, HandsLatency) {
    // The latencies said anew, now that both ports are there.
    if (IsOpen())
        jack_recompute_total_latencies(m_ear.Client());
}

std::vector<jack_nframes_t> CJackPlayAlong::GuidesHeard() const {
    std::vector<jack_nframes_t> guides;
    // Acquire pairs with the release store in EarProcess: the entries below n are written by the
    // time n is seen, so relaxed loads do for them.
    const std::size_t n = m_nGuides.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < n; ++i)
        guides.push_back(m_guides[i].load(std::memory_order_relaxed));
    return guides;
}

// What the ear's port says: the player hears what reaches it m_nPlaybackLatency later.
void CJackPlayAlong::EarLatency(jack_latency_callback_mode_t mode, void* pArg) {
    auto* self = static_cast<CJackPlayAlong*>(pArg);
    // Without a port there is nothing to set yet; the recompute in the constructor has JACK ask
    // again.
    if (mode != JackPlaybackLatency || !self->m_ear.Port())
        return;
    jack_latency_range_t range{self->m_nPlaybackLatency, self->m_nPlaybackLatency};
    jack_port_set_latency_range(self->m_ear.Port(), JackPlaybackLatency, &range);
}

// What the hands' port says: what it carries was played m_nCaptureLatency earlier.
void CJackPlayAlong::HandsLatency(jack_latency_callback_mode_t mode, void* pArg) {
    auto* self = static_cast<CJackPlayAlong*>(pArg);
    if (mode != JackCaptureLatency || !self->m_hands.Port())
        return;
    jack_latency_range_t range{self->m_nCaptureLatency, self->m_nCaptureLatency};
    jack_port_set_latency_range(self->m_hands.Port(), JackCaptureLatency, &range);
}

int CJackPlayAlong::EarProcess(jack_nframes_t nFrames, void* pArg) {
    auto* self = static_cast<CJackPlayAlong*>(pArg);
    void* pBuffer = jack_port_get_buffer(self->m_ear.Port(), nFrames);
    // The frame this cycle started at. An event's time counts from there, so the sum is its
    // absolute frame.
    const jack_nframes_t nBase = jack_last_frame_time(self->m_ear.Client());
    const jack_nframes_t nCount = jack_midi_get_event_count(pBuffer);
    for (jack_nframes_t i = 0; i < nCount; ++i) {
        jack_midi_event_t event;
        // The size is tested before the bytes are read. A note-on with velocity 0 is a note-off in
        // MIDI, so it is no guide.
        if (jack_midi_event_get(&event, pBuffer, i) != 0 || event.size < 3 ||
            (event.buffer[0] & kKindMask) != kNoteOn || event.buffer[1] != self->m_nGuideNote ||
            event.buffer[2] == 0)
            continue;
        const std::size_t k = self->m_nGuides.load(std::memory_order_relaxed);
        // Once the array is full, further guides are neither recorded nor answered.
        if (k == kMaxGuides)
            continue;
        self->m_guides[k].store(nBase + event.time, std::memory_order_relaxed);
        self->m_nGuides.store(k + 1, std::memory_order_release);
        // Guides past the last answer are still recorded above, so a test can count steps after
        // the playing is over.
        if (k >= self->m_answers.size())
            continue;
        // The next step as the player will hear it, the offset from there, and the capture
        // latency on the way in.
        const Answer& answer = self->m_answers[k];
        // With steps of 1500 frames and latencies of 256 and 512, a guide at frame 10000 puts the
        // next step at 11756 as heard. An offset of -0.45 is -675 frames, so the press is at 11081
        // and reaches the port at 11593. Signed 64-bit values let the offset go below the step.
        const std::int64_t nHeard = static_cast<std::int64_t>(nBase + event.time) +
                                    self->m_nStepFrames + self->m_nPlaybackLatency;
        const std::int64_t nPress =
            nHeard + std::llround(answer.dOffset * static_cast<double>(self->m_nStepFrames));
        const std::int64_t nIn = nPress + self->m_nCaptureLatency;
        const auto note = static_cast<std::uint8_t>(answer.nNote);
        self->m_toHands.Push({nIn, static_cast<std::uint8_t>(kNoteOn | self->m_channelBits), note,
                              static_cast<std::uint8_t>(answer.nVelocity), false});
        // Only the note-off carries the flag, so an answer counts once, when it is complete.
        self->m_toHands.Push({nIn + answer.nSteps * self->m_nStepFrames,
                              static_cast<std::uint8_t>(kNoteOff | self->m_channelBits), note, 0,
                              true});
    }
    return 0;
}

int CJackPlayAlong::HandsProcess(jack_nframes_t nFrames, void* pArg) {
    auto* self = static_cast<CJackPlayAlong*>(pArg);
    void* pBuffer = jack_port_get_buffer(self->m_hands.Port(), nFrames);
    // JACK wants a MIDI output buffer cleared in each cycle before anything is written, even when
    // nothing is due.
    jack_midi_clear_buffer(pBuffer);
    const auto nStart = static_cast<std::int64_t>(jack_last_frame_time(self->m_hands.Client()));
    // Room is tested before Pop, so a message that does not fit stays in the ring for a later
    // cycle.
    for (Scheduled scheduled; self->m_nPending < kPending && self->m_toHands.Pop(scheduled);)
        self->m_pending[self->m_nPending++] = scheduled;
    // What falls in this cycle, in frame order, the rest kept for later.
    std::sort(self->m_pending.begin(), self->m_pending.begin() + self->m_nPending,
              [](const Scheduled& a, const Scheduled& b) { return a.nFrame < b.nFrame; });
    std::size_t nDone = 0;
    // A frame equal to the cycle's end belongs to the next cycle. The list is sorted, so the first
    // message not yet due ends the loop.
    while (nDone < self->m_nPending &&
           self->m_pending[nDone].nFrame < nStart + static_cast<std::int64_t>(nFrames)) {
        const Scheduled& s = self->m_pending[nDone++];
        if (s.nFrame < nStart)
            self->m_nLate.fetch_add(1, std::memory_order_relaxed);
        const std::uint8_t bytes[] = {s.status, s.nNote, s.nVelocity};
        // JACK takes events only in ascending time. Late ones are moved to offset 0 and, being
        // sorted first, keep that order. In a cycle starting at 11520, frame 11593 is written at
        // offset 73.
        jack_midi_event_write(pBuffer,
                              static_cast<jack_nframes_t>(std::max(nStart, s.nFrame) - nStart),
                              bytes, sizeof bytes);
        if (s.bLastOfAnswer)
            self->m_nPlayed.fetch_add(1, std::memory_order_release);
    }
    // Closes the gap left by what was written. The target lies before the source, so the
    // overlapping move is well defined.
    std::move(self->m_pending.begin() + nDone, self->m_pending.begin() + self->m_nPending,
              self->m_pending.begin());
    self->m_nPending -= nDone;
    return 0;
}
