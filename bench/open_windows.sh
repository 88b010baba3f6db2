#!/usr/bin/env bash
# Opens the back-office windows of the program as the clerk does, on a working copy of a shop under
# a virtual display: each by its keys from the desk, timed from the last key until the window is up
# and drawn, and the resident size of the program read after each one was opened and closed again.
#
#   bench/open_windows.sh [PROGRAM] [SHOP]
#   (PROGRAM defaults to build-bench/bookrental, SHOP to /work/large/large.mdb)
#
# Needs xvfb-run, xdotool, xwininfo and import (packages xvfb, xdotool, x11-utils, imagemagick).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$root/build-bench/bookrental}
shop=${2:-/work/large/large.mdb}

if [ -z "${OPEN_WINDOWS_INNER:-}" ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    cp --reflink=auto "$shop" "$work/shop.mdb"
    # The reservation list is opened on 10,000 pending reservations: the copy gets what it lacks.
    sqlite3 "$work/shop.mdb" "WITH RECURSIVE i(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM i
        WHERE x < 10000 - (SELECT COUNT(*) FROM SubBook WHERE SubEnd = 0))
        INSERT INTO SubBook (BookCode, GuestCode, SubDate, SubDate2, SubEnd)
        SELECT (SELECT Code FROM BookDetail WHERE rowid = 1 + (x * 7919) % (SELECT MAX(rowid) FROM BookDetail)),
               (SELECT GuestCode FROM Guest WHERE rowid = 1 + (x * 104729) % (SELECT MAX(rowid) FROM Guest)),
               date('now', '-' || (x % 20) || ' days') || ' 00:00:00',
               date('now', '+' || (x % 30) || ' days') || ' 00:00:00', 0
        FROM i WHERE (SELECT COUNT(*) FROM SubBook WHERE SubEnd = 0) < 10000"
    OPEN_WINDOWS_INNER=$work xvfb-run -a -s '-screen 0 1400x1000x24' "$0" "$program" "$work/shop.mdb"
    exit
fi
work=$OPEN_WINDOWS_INNER

unset QT_QPA_PLATFORM
openbox >/dev/null 2>&1 &
wm=$!
"$program" "$shop" >"$work/log" 2>&1 &
pid=$!
stop() { kill "$pid" "$wm" 2>/dev/null || true; }
trap stop EXIT

now() { date +%s%N; }
ms() { echo $((($2 - $1) / 1000000)); }
rss() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$pid/status"; }
# The program's processor time in ms (user and system): the wall clock also counts other work.
cpu() { awk -v hz="$(getconf CLK_TCK)" '{ printf "%d", ($14 + $15) * 1000 / hz }' "/proc/$pid/stat"; }
# The processor time once the program has gone idle (it used none for 0.3 s): what it spent drawing.
idleCpu() {
    local a b
    a=$(cpu)
    while :; do
        sleep 0.3
        b=$(cpu)
        [ "$a" = "$b" ] && break
        a=$b
    done
    echo "$b"
}
# Waits until a window of that title is shown, then until it has been drawn (a picture of it taken).
waitFor() {
    local title=$1 id=""
    for _ in $(seq 3000); do
        id=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -1 || true)
        [ -n "$id" ] && break
        sleep 0.005
    done
    [ -n "$id" ] || { echo "no window $title" >&2; return 1; }
    import -window "$id" "$work/shot.png" 2>/dev/null || true
    echo "$id"
}

desk=$(waitFor '租書系統.*' || true)
# The day's backup copy of the shop runs on its own thread after the first start of a day: the
# windows are timed once the program has gone idle.
sleep 3
idleCpu >/dev/null
echo "resident size with the desk up: $(rss) MB"

# name|title|keys before the last|last key
windows=(
    "unreturned-book list|未還書查詢|alt+s|n"
    "money journal|客戶交易明細|alt+r|e"
    "spending ranking, 30 days|客戶花費統計|alt+s|o"
    "reservation list|預約系統||F8"
    "customer analysis|客戶資料分析|alt+d|c"
    "period ranking|期間排行榜|alt+s|t"
)
for entry in "${windows[@]}"; do
    IFS='|' read -r name title first last <<<"$entry"
    xdotool windowactivate --sync "$desk" 2>/dev/null || true
    sleep 0.5
    [ -n "$first" ] && xdotool key "$first" && sleep 0.5
    c0=$(cpu)
    t0=$(now)
    xdotool key "$last"
    id=$(waitFor "$title")
    t1=$(now)
    # Until the program is idle again; the customer analysis's pies turn all the time, so its
    # time is read once the window has been drawn.
    if [ "$title" = 客戶資料分析 ]; then c1=$(cpu); else c1=$(idleCpu); fi
    sleep 1
    open=$(rss)
    cp "$work/shot.png" "/tmp/open_windows-$(echo "$title" | md5sum | cut -c1-8).png" 2>/dev/null || true
    if [ "$title" = 期間排行榜 ]; then
        # Two searches: this month, then the month before, with the catalogue kept from the first.
        for at in "" "606 31"; do
            [ -n "$at" ] && xdotool mousemove --window "$id" $at click 1 && sleep 0.5
            c0=$(cpu)
            xdotool mousemove --window "$id" 955 318 click 1
            c1=$(idleCpu)
            printf '  search %-18s %5d ms processor time; resident %s MB\n' "${at:+(the month before)}" "$((c1 - c0))" "$(rss)"
        done
        import -window "$id" /tmp/open_windows-ranking.png 2>/dev/null || true
    fi
    xdotool windowactivate --sync "$id" 2>/dev/null || true
    xdotool key F12
    sleep 1.5
    printf '%-28s %5d ms processor time, %5d ms wall, from the key to the drawn window; resident %s MB open, %s MB closed\n' \
        "$name" "$((c1 - c0))" "$(ms "$t0" "$t1")" "$open" "$(rss)"
done
echo "resident size after every window was opened once: $(rss) MB"
