#!/usr/bin/env bash
# Starts (or stops) the CUPS server the page-printer tests print through: cupsd listening
# only on a socket in the state folder (no TCP port, so several runs never clash), with a
# cups-pdf queue that writes each job as a PDF file into STATE/out and a raw queue that keeps
# each job as sent in STATE/raw.out. "start DIR" writes DIR/env with the variables the tests
# read; "stop DIR" stops what start left there and removes its cups-pdf configuration.
set -euo pipefail

cmd=${1:-}
state=${2:-}
[ -n "$cmd" ] && [ -n "$state" ] || { echo "usage: $0 start|stop STATE_DIR" >&2; exit 2; }

d=$state/cups
PDF_QUEUE=ZulPdf
RAW_QUEUE=ZulRaw

# cups-pdf reads its configuration from /etc/cups only, by the name in the queue's URI: one
# of this run's own, so that concurrent runs write into their own folders.
pdf_name() { echo "zul$(realpath -m "$state" | md5sum | cut -c1-12)"; }

wait_for() { # tenths of a second, command...
    local n=$1; shift
    for _ in $(seq "$n"); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
    return 1
}

# Adds a queue; a busy machine's cupsd may refuse the first tries while it is still reading
# its drivers, so a few are made before the start is called failed (with lpadmin's words).
add_queue() { # lpadmin arguments...
    local try
    for try in 1 2 3 4 5; do
        lpadmin "$@" 2>>"$d/log/lpadmin" && return 0
        sleep "$try"
    done
    echo "lpadmin $*: $(tail -n 3 "$d/log/lpadmin")" >&2
    return 1
}

# The raw queue's driver: one filter that passes the job on as it came. (A queue made with
# "-m raw" writes nothing at all to a file: device.)
keep_ppd() {
    local t
    printf '%s\n' '*PPD-Adobe: "4.3"' '*FormatVersion: "4.3"' '*FileVersion: "1.0"' '*LanguageVersion: English' \
        '*LanguageEncoding: ISOLatin1' '*PCFileName: "ZULKEEP.PPD"' '*Manufacturer: "zulPrinter"' \
        '*Product: "(Keep)"' '*ModelName: "Keep as sent"' '*ShortNickName: "Keep as sent"' \
        '*NickName: "Keep as sent"' '*PSVersion: "(3010.000) 0"' '*LanguageLevel: "3"' '*ColorDevice: False' \
        '*DefaultColorSpace: Gray' '*FileSystem: False' '*Throughput: "1"' '*LandscapeOrientation: Plus90' \
        '*TTRasterizer: Type42' '*OpenUI *PageSize: PickOne' '*DefaultPageSize: A4' '*PageSize A4/A4: ""' \
        '*CloseUI: *PageSize' '*DefaultImageableArea: A4' '*ImageableArea A4/A4: "0 0 595 842"' \
        '*DefaultPaperDimension: A4' '*PaperDimension A4/A4: "595 842"'
    for t in application/pdf application/postscript application/vnd.cups-raw application/octet-stream text/plain; do
        echo "*cupsFilter: \"$t 0 gziptoany\""
    done
}

start() {
    mkdir -p "$state" && chmod 755 "$state"
    # The filters run as the lp user and read the spooled jobs from here.
    runuser -u lp -- test -x "$state" || { echo "$state: the lp user cannot reach this folder" >&2; exit 1; }
    mkdir -p "$d"/{etc,spool,cache,state,log,out,pdfspool,gstmp}
    chmod 755 "$d"
    # The raw queue's file is written by the lp user.
    : > "$state/raw.out"
    chown lp "$state/raw.out"
    printf '%s\n' "ServerRoot $d/etc" "RequestRoot $d/spool" "TempDir $d/spool" "CacheDir $d/cache" \
        "StateDir $d/state" "ErrorLog $d/log/error_log" "AccessLog $d/log/access_log" \
        "PageLog $d/log/page_log" "Printcap $d/printcap" "FileDevice Yes" > "$d/cups-files.conf"
    printf '%s\n' "Listen $d/cups.sock" 'Browsing No' 'WebInterface No' \
        '<Location />' 'Order allow,deny' 'Allow localhost' '</Location>' \
        '<Policy default>' '<Limit All>' 'Order deny,allow' '</Limit>' '</Policy>' > "$d/cupsd.conf"
    printf '%s\n' "Out $state/out" "AnonDirName $state/out" "Spool $d/pdfspool" "GSTmp $d/gstmp" \
        "Log $d/log" 'UserUMask 0022' 'Label 2' > "/etc/cups/cups-pdf-$(pdf_name).conf"
    mkdir -p "$state/out" && chmod 777 "$state/out"
    (cupsd -f -c "$d/cupsd.conf" -s "$d/cups-files.conf" >/dev/null 2>&1 & echo $! > "$d/pid")
    export CUPS_SERVER=$d/cups.sock
    wait_for 100 lpstat -r || { echo "cupsd did not start" >&2; exit 1; }
    add_queue -p "$PDF_QUEUE" -v "cups-pdf:/$(pdf_name)" -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd \
        -o printer-error-policy=abort-job -E
    keep_ppd > "$d/keep.ppd"
    add_queue -p "$RAW_QUEUE" -v "file://$state/raw.out" -P "$d/keep.ppd" -o printer-error-policy=abort-job -E
    cat > "$state/env" <<ENV
export CUPS_SERVER=$d/cups.sock
export ZUL_TEST_CUPS_PDF_QUEUE=$PDF_QUEUE ZUL_TEST_CUPS_PDF_OUT=$state/out
export ZUL_TEST_CUPS_RAW_QUEUE=$RAW_QUEUE ZUL_TEST_CUPS_RAW_FILE=$state/raw.out
ENV
}

stop() {
    if [ -f "$d/pid" ]; then
        local pid
        pid=$(cat "$d/pid")
        kill "$pid" 2>/dev/null || true
        # cupsd ends its filters and backends before it exits.
        wait_for 100 bash -c "! kill -0 $pid" || kill -9 "$pid" 2>/dev/null || true
        rm -f "$d/pid"
    fi
    rm -f "/etc/cups/cups-pdf-$(pdf_name).conf"
}

case "$cmd" in
start) start ;;
stop) stop ;;
*) echo "usage: $0 start|stop STATE_DIR" >&2; exit 2 ;;
esac
