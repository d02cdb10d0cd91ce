// The playback lock: one for the whole process. It guards which player plays, the fields of every
// loop player, and the rows and m_nBars of the playing loop. Every step holds it from
// first to last, and so does every operation that starts, cues, re-times or stops a loop or
// frees, replaces or resizes a loop's rows. Inside the core only.
#pragma once

#include <mutex>

extern std::mutex g_playbackLock;
