# Installs the Debian packages named as arguments that are not installed yet.
# Sourced by the run and test commands; uses sudo when not run as root.
install_missing() {
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$package")
    done
    ((${#missing[@]})) || return 0
    local sudo=()
    ((EUID == 0)) || sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
        "${missing[@]}"
}

# What building the window takes, with the sans-serif face whose widths its layout was measured
# for; the Debian packages add what computes their dependencies; the tests add the fuzzers'
# compiler, the benchmarks' libraries, the checkers of the desktop entry, the AppStream file and
# the packages, pkg-config, the disassembler (binutils), and an X server with two small window
# managers (focus follows the pointer, focus on click) for the user paths on a real display; a screen reader's interface (AT-SPI, with a D-Bus
# session) to read the window through it.
run_packages=(cmake ninja-build g++ libgtest-dev qt6-base-dev fonts-liberation2)
deb_packages=("${run_packages[@]}" dpkg-dev file binutils)
test_packages=("${deb_packages[@]}" desktop-file-utils libbenchmark-dev libboost-dev clang-14
               libclang-rt-14-dev llvm-14 xvfb xauth evilwm lintian appstream pkg-config
               openbox at-spi2-core python3-pyatspi dbus-daemon)
# The library on other platforms (tests/platforms): Debian's cross compilers with the targets'
# libraries, qemu-user to run their programs, GoogleTest's sources, and LLVM's C++ library.
platform_packages=(g++-s390x-linux-gnu g++-aarch64-linux-gnu g++-i686-linux-gnu
                   g++-arm-linux-gnueabihf qemu-user googletest clang-14 libc++-14-dev
                   libc++abi-14-dev)
# The window on Wayland, for the screenshots: a headless compositor and the toolkit's plugin.
wayland_packages=(weston qt6-wayland)
