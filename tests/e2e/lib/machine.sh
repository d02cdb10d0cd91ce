# Sourced by the end-to-end scripts, before the other parts of lib/: what a script needs from the
# machine (a display, a JACK server, the tools that drive them) and what its absence means. On a
# developer's machine that lacks it the script is skipped with the reason, so the rest of the
# suite still runs there. On CI (the environment variable CI set and not empty) with the setup
# script's package for it installed, the thing should be there, and its absence fails the script
# with the reason: a CI run never goes green by skipping. The C++ tests follow the same rule
# (tests/support/MachineRequirement.h).
#
#     machine_lacks PACKAGE REASON   ends the script: exit 77 (skip), or exit 1 (fail) on CI where
#                                    PACKAGE (of tools/setup-debian.sh) is installed
#     machine_require TOOL...        machine_lacks for the first tool not on PATH, with its package
#     machine_refuse REASON          ends the script for a machine that must not run it (not root,
#                                    something of the program there already): exit 77 (skip), or
#                                    exit 1 (fail) on CI, where nothing may be in the way

# Asks dpkg, not PATH: the package stays installed when what it brings is broken or out of reach,
# and that is the case CI must not skip. By its full path, since PATH may be what hides the tool.
machine_installed() {
    local status
    status=$(/usr/bin/dpkg-query --show --showformat='${db:Status-Status}' "$1" 2>/dev/null)
    [ "$status" = installed ]
}

machine_lacks() {
    if [ -n "${CI:-}" ] && machine_installed "$1"; then
        echo "FAIL: $2 (on CI, where $1 is installed)"
        exit 1
    fi
    echo "SKIP: $2 (tools/setup-debian.sh installs $1)"
    exit 77
}

# The package of tools/setup-debian.sh that brings the tool; most are named after their tool.
machine_package_of() {
    case $1 in
        Xvfb) echo xvfb ;;
        xwininfo) echo x11-utils ;;
        import | compare | convert) echo imagemagick ;;
        jackd | jack_lsp | jack_midi_dump | jack_midiseq | jack_wait) echo jackd2 ;;
        desktop-file-validate | update-desktop-database) echo desktop-file-utils ;;
        xmllint) echo libxml2-utils ;;
        update-mime-database) echo shared-mime-info ;;
        dpkg-deb) echo dpkg ;;
        dpkg-shlibdeps) echo dpkg-dev ;;
        appstreamcli) echo appstream ;;
        cpack) echo cmake ;;
        apt-get) echo apt ;;
        flock) echo util-linux ;;
        gio) echo libglib2.0-bin ;;
        dbus-send) echo dbus-bin ;;
        xdg-mime) echo xdg-utils ;;
        *) echo "$1" ;;
    esac
}

machine_refuse() {
    if [ -n "${CI:-}" ]; then
        echo "FAIL: $1 (refused on CI)"
        exit 1
    fi
    echo "SKIP: $1"
    exit 77
}

machine_require() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null ||
            machine_lacks "$(machine_package_of "$tool")" "$tool is not on PATH"
    done
}
