# Ableton Link (Debian's ableton-link-dev, headers only, with asio from libasio-dev): tempo and beat
# shared with the other programs of a network session. Link is licensed under the GPL, version 2
# or later, and a program built with it is a work based on it: it may be passed on only under
# those terms. So the option is on where the headers are found, but a build meant to be passed on
# (VX_DISTRIBUTED, as the release preset sets it) has Link only when the licence the project
# states (VX_LICENSE) lets the program go out under the GPL; with any other licence Link is off
# there, and asking for it fails the configure. The package's copyright file says what a build
# with Link is licensed under (res/desktop/copyright.in).
set(VX_LICENSE "LicenseRef-proprietary" CACHE STRING
    "SPDX licence of the program, for the package's copyright file and the AppStream metadata")
option(VX_DISTRIBUTED "A build to pass on (the release preset's): all it holds under the program's licence" OFF)
# The licences under which the program, Link in it, can be passed on.
set(VX_LINK_COMPATIBLE_LICENSES GPL-2.0-or-later GPL-3.0-or-later GPL-3.0-only)
if(VX_LICENSE IN_LIST VX_LINK_COMPATIBLE_LICENSES)
    set(VX_LICENSE_TAKES_LINK ON)
else()
    set(VX_LICENSE_TAKES_LINK OFF)
endif()

find_path(VX_LINK_INCLUDE_DIR ableton/Link.hpp
    DOC "Where Ableton Link's headers are (ableton/Link.hpp)")
find_path(VX_ASIO_INCLUDE_DIR asio.hpp DOC "Where asio's headers are, which Link includes")
if(VX_LINK_INCLUDE_DIR AND VX_ASIO_INCLUDE_DIR)
    set(_vx_link_found ON)
else()
    set(_vx_link_found OFF)
endif()
if(_vx_link_found AND (VX_LICENSE_TAKES_LINK OR NOT VX_DISTRIBUTED))
    set(_vx_link_default ON)
else()
    set(_vx_link_default OFF)
endif()
option(VX_LINK "Build with Ableton Link (GPL-2.0-or-later; see cmake/Link.cmake)" ${_vx_link_default})

if(VX_LINK AND NOT _vx_link_found)
    message(FATAL_ERROR "VX_LINK is on but Link's headers were not found (VX_LINK_INCLUDE_DIR, "
        "VX_ASIO_INCLUDE_DIR): tools/setup-debian.sh installs ableton-link-dev")
endif()
if(VX_LINK AND VX_DISTRIBUTED AND NOT VX_LICENSE_TAKES_LINK)
    message(FATAL_ERROR "A build to pass on (VX_DISTRIBUTED) cannot hold Ableton Link, which is "
        "GPL-2.0-or-later, under the licence ${VX_LICENSE}: set VX_LINK=OFF, or VX_LICENSE to one "
        "of ${VX_LINK_COMPATIBLE_LICENSES}")
endif()
# Only platform/system's LinkSession.cpp includes Link's headers (platform/system/CMakeLists.txt).
if(VX_LINK)
    if(NOT VX_LICENSE_TAKES_LINK)
        message(STATUS "Built with Ableton Link (GPL-2.0-or-later) while the licence stated is "
            "${VX_LICENSE}: this build is for your own use, not to be passed on")
    endif()
endif()
