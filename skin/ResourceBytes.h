// The program's resources, by type and name, in the Qt resource system at ":/<type>/<name>"
// (":/VeskBitmap/MainScreen"). The bytes stay valid for the life of the process, so a loader may
// keep pointing into them; nothing is ever freed.
//
// Any thread: the resource system is read-only once the program runs.
#pragma once

#include <cstdint>
#include <span>

// Empty when there is no such resource.
std::span<const std::uint8_t> ResourceBytes(const char* pszType, const char* pszName);
