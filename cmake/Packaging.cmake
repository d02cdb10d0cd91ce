# What a distribution package needs beside the program and its resources (res/ installs those):
# the software-centre metadata with the screenshot it shows, the manual page, and the Debian
# package made by CPack (`cpack --config <build>/CPackConfig.cmake`) from a release build.
include(GNUInstallDirs)

set(VX_APPSTREAM_ID org.tolvenmarck.vortiplex)
# VX_LICENSE is set in cmake/Link.cmake, which it decides on.
set(VX_WEBSITE "https://tolvenmarck.example/vortiplex" CACHE STRING
    "Web address of the program; its screenshots are published under <address>/screenshots")
set(VX_MAINTAINER "Tolvenmarck <vortiplex@tolvenmarck.example>" CACHE STRING
    "Name and mail address of the package's maintainer")

set(_desktop ${PROJECT_SOURCE_DIR}/res/desktop)
set(_out ${CMAKE_BINARY_DIR}/packaging)

# The screenshot: the real main window with a phrase in its grid, drawn offscreen at twice its
# size (the window is 512 x 350 pixels) by the program's own painting, with no MIDI device and its
# settings in the build tree. A sanitized build draws no screenshot: its programs are not the ones
# shipped, and the sanitizers' reports at exit would fail the build.
set(VX_SCREENSHOT_NAME vortiplex-${PROJECT_VERSION}-main.png)
set(VX_SCREENSHOT_WIDTH 1024)
set(VX_SCREENSHOT_HEIGHT 700)
if(VX_SANITIZE STREQUAL "")
    add_custom_command(OUTPUT ${_out}/${VX_SCREENSHOT_NAME}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${_out}
        COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
                $<TARGET_FILE:vx_make_screenshot> ${_out}/${VX_SCREENSHOT_NAME}
                ${_out}/screenshot-settings
        DEPENDS vx_make_screenshot
        COMMENT "Drawing the screenshot for the software centres"
        VERBATIM)
    add_custom_target(vx_screenshot ALL DEPENDS ${_out}/${VX_SCREENSHOT_NAME})
endif()

configure_file(${_desktop}/vortiplex.metainfo.xml.in ${_out}/${VX_APPSTREAM_ID}.metainfo.xml
    @ONLY)
# A build with Link says so in its copyright file, and under which licence it is then.
if(VX_LINK)
    file(READ ${_desktop}/copyright-link.in VX_LINK_COPYRIGHT)
    string(STRIP "${VX_LINK_COPYRIGHT}" VX_LINK_COPYRIGHT)
    string(PREPEND VX_LINK_COPYRIGHT "\n\n")
else()
    set(VX_LINK_COPYRIGHT "")
endif()
configure_file(${_desktop}/copyright.in ${_out}/copyright @ONLY)
configure_file(${_desktop}/changelog.in ${_out}/changelog @ONLY)

# Debian ships manual pages and changelogs compressed at gzip's best, without a time stamp, so
# that the same source makes the same package.
function(vx_gzipped input output)
    add_custom_command(OUTPUT ${output}
        COMMAND sh -c "gzip -9n <\"$0\" >\"$1\"" ${input} ${output}
        DEPENDS ${input}
        VERBATIM)
endfunction()
vx_gzipped(${_desktop}/vortiplex.1 ${_out}/vortiplex.1.gz)
vx_gzipped(${_out}/changelog ${_out}/changelog.gz)
add_custom_target(vx_gzipped_docs ALL DEPENDS ${_out}/vortiplex.1.gz ${_out}/changelog.gz)

install(FILES ${_out}/${VX_APPSTREAM_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${_out}/vortiplex.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Debian keeps these in the package's own folder, named after the package.
install(FILES ${_out}/copyright ${_out}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vortiplex)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vortiplex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Tolvenmarck)
set(CPACK_PACKAGE_CONTACT ${VX_MAINTAINER})
set(CPACK_PACKAGE_HOMEPAGE_URL ${VX_WEBSITE})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "live MIDI loop sequencer")
set(CPACK_PACKAGE_DESCRIPTION
    "Vortiplex draws short loops of MIDI notes on a piano-roll grid, keeps up to 128\n"
    "of them in a bank and plays them to a synthesizer at 30 to 480 beats per\n"
    "minute, switching loops live from the computer keyboard or from a MIDI\n"
    "instrument. A loop asked for while another plays takes over when that one\n"
    "ends its pass. It plays to its built-in General MIDI synthesizer or to any\n"
    "JACK or ALSA MIDI device, and follows or sends MIDI clock and JACK transport.")
string(CONCAT CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the program links, with the versions their symbols need, as dpkg-shlibdeps finds
# them in the built program.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The built-in synthesizer plays nothing without a General MIDI SoundFont, but the program runs
# and plays to JACK and ALSA devices without one: a musician with a hardware or another software
# synthesizer does not need it, so it is recommended (apt installs it by default), not required.
# The program looks for TimGM6mb first, then any General MIDI SoundFont at the Debian default.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "timgm6mb-soundfont | sf2-soundfont-gm")
set(CPACK_STRIP_FILES ON)
# Folders as Debian wants them whatever the umask of the user who builds.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
