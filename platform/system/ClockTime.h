// A time on one of the engine's clocks, in the clock's unit: nanoseconds of the monotonic clock for
// a deadline clock, frames since the server started for an audio clock. Any thread.
#pragma once

#include <cstdint>
#include <limits>

using ClockTime = std::int64_t;
inline constexpr ClockTime kNever = std::numeric_limits<ClockTime>::max();
