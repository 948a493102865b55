#!/usr/bin/env bash
# Installs what zulPrinter needs on Debian 12 and then either builds a release
# build and starts the service (run) or builds the sanitizer build and runs every
# test (test). Run as root from anywhere inside the source tree.
set -euo pipefail

mode=${1:-}
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

install_packages() {
    local pkgs
    pkgs=$(grep -v '^\s*#' "$top/install/packages.txt" | grep -v '^\s*$' | tr '\n' ' ')
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    # shellcheck disable=SC2086
    apt-get install -y -qq --no-install-recommends $pkgs >/dev/null
}

build() { # build folder, extra cmake arguments...
    local dir=$1; shift
    cmake -S "$top" -B "$top/$dir" -G Ninja "$@" >/dev/null
    cmake --build "$top/$dir" -j "$jobs"
}

case "$mode" in
run)
    install_packages
    build build-release -DCMAKE_BUILD_TYPE=Release -DZUL_BUILD_TESTS=OFF -DZUL_BUILD_BENCH=OFF
    exec "$top/build-release/bin/zulprinter" "${@:2}"
    ;;
test)
    install_packages
    build build-asan -DCMAKE_BUILD_TYPE=Debug -DZUL_SANITIZE=ON -DZUL_BUILD_BENCH=ON
    # The database tests run against real servers on loopback, the page-printer tests
    # against a CUPS server of their own, the network clients against FTP and SFTP servers.
    state=$(mktemp -d)
    trap 'bash "$top/install/net-peers.sh" stop "$state/net"; bash "$top/install/print-peers.sh" stop "$state/print"; bash "$top/install/db-servers.sh" stop "$state"; rm -rf "$state"' EXIT
    bash "$top/install/db-servers.sh" start "$state"
    bash "$top/install/print-peers.sh" start "$state/print"
    bash "$top/install/net-peers.sh" start "$state/net"
    # shellcheck disable=SC1091
    . "$state/env"
    # shellcheck disable=SC1091
    . "$state/print/env"
    # shellcheck disable=SC1091
    . "$state/net/env"
    export QT_QPA_PLATFORM=offscreen
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    cd "$top/build-asan"
    ctest --output-on-failure -j "$jobs"
    ;;
*)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
