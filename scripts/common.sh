# shellcheck shell=bash
# Shared by the scripts in this folder: source it, don't run it.

repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs the Debian packages that are missing, and only those.
ensure_packages() {
    local missing=()
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Read by the scripts that source this file.
# shellcheck disable=SC2034
build_packages=(g++ cmake ninja-build pkg-config qt6-base-dev libgl-dev libpq-dev libssl-dev
                googletest postgresql postgresql-common fonts-liberation shellcheck)

# configure_and_build BUILD_DIR [cmake options...]
configure_and_build() {
    local dir=$1; shift
    cmake -S "$repo_root" -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$(nproc)"
}
