#!/usr/bin/env bash
# Installs what zulPrinter needs on Debian 12 (skipped when every package is installed)
# and then either builds a release build and starts the service (run) or builds the
# sanitizer build and runs every test (test). Run as root from anywhere inside the
# source tree.
set -euo pipefail

mode=${1:-}
shift || true
# --packages (first after the mode) updates the package lists and installs the list even
# when every package of it is installed already.
force_packages=0
if [[ ${1:-} == --packages ]]; then
    force_packages=1
    shift
fi
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
lock_wait=${ZUL_LOCK_WAIT:-600}

packages() {
    grep -v '^\s*#' "$top/install/packages.txt" | grep -v '^\s*$'
}

# Whether every package of the list is installed already.
all_installed() {
    local status
    # shellcheck disable=SC2046
    status=$(dpkg-query -W -f='${db:Status-Abbrev}\n' $(packages) 2>/dev/null) || return 1
    ! grep -qv '^ii' <<<"$status"
}

# Runs apt-get, waiting while another program holds the package manager's lock (an
# unattended upgrade, another apt): at most lock_wait seconds, saying so once.
apt_get() {
    local waited=0 errors
    errors=$(mktemp)
    until apt-get "$@" 2>"$errors"; do
        if ! grep -q 'Could not get lock\|Unable to acquire\|Unable to lock' "$errors" || ((waited >= lock_wait)); then
            cat "$errors" >&2
            ((waited == 0)) || echo "The package manager is still busy after ${lock_wait} s; run again when it is done." >&2
            rm -f "$errors"
            return 1
        fi
        if ((waited == 0)); then
            echo "Waiting for the package manager, which another program holds (at most ${lock_wait} s):" >&2
            head -n 1 "$errors" >&2
        fi
        sleep 5
        waited=$((waited + 5))
    done
    rm -f "$errors"
}

install_packages() {
    if [[ $force_packages == 0 ]] && all_installed; then
        echo "Every package of install/packages.txt is installed (--packages installs them again)."
        return
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt_get update -qq
    # shellcheck disable=SC2046
    apt_get install -y -qq --no-install-recommends $(packages) >/dev/null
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
    exec "$top/build-release/bin/zulprinter" "$@"
    ;;
test)
    install_packages
    build build-asan -DCMAKE_BUILD_TYPE=Debug -DZUL_SANITIZE=ON -DZUL_BUILD_BENCH=ON -DZUL_WERROR=ON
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
    # The leak check's own record of dynamically loaded libraries' thread-local blocks can go
    # wrong (a block at a bogus address, scanned at exit, crashes the check): the blocks are
    # heap blocks the scan reaches anyway, so that record is not kept.
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    cd "$top/build-asan"
    # A shard that fails is run once more; failing again fails the run.
    # A failing shard shows the end of its output (where a shard that hangs stopped), and a
    # failing run the room left where the build and the temporary folders are.
    ctest --output-on-failure --test-output-truncation head -j "$jobs" --repeat until-pass:2 ||
        { status=$?; df -h "$top" "${TMPDIR:-/tmp}"; exit $status; }
    ;;
*)
    echo "usage: $0 run|test [--packages] [program switches]" >&2
    exit 2
    ;;
esac
