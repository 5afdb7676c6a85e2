#!/usr/bin/env bash
# Installs the Debian 12 packages that building and testing need, only those that are missing.
# Non-interactive: safe with no standard input.
set -euo pipefail

packages=(
    g++ cmake ninja-build googletest            # native build and unit tests
    clang libclang-rt-14-dev                    # fuzz targets and sanitizers with clang
    g++-mingw-w64-x86-64-posix                  # the Windows build
    wine64                                      # runs the Windows tests
    xvfb xdotool tmux x11-utils                 # the console and quit-box tests
    python3                                     # the end-to-end test scripts
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
if [[ $EUID -ne 0 ]]; then
    command -v sudo >/dev/null || { echo "install-deps: run as root to install ${missing[*]}" >&2; exit 1; }
    sudo=(sudo)
fi
echo "install-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update </dev/null
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
    "${missing[@]}" </dev/null
