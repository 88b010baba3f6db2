#!/usr/bin/env bash
# A throwaway PostgreSQL server for the tests and benchmarks:
#   pg-cluster.sh start DIR   makes a cluster in DIR (a new or empty folder), starts it listening on
#                             a socket in DIR (and, with PG_TCP_PORT set, on that loopback port) and
#                             prints the connection URI of its "postgres" database
#   pg-cluster.sh stop DIR    stops it at once and removes DIR
# The server refuses to run as root: as root the cluster belongs to the user "nobody". Where no
# cluster can be made (BOOKRENTAL_NO_TEST_SERVER set, or a root that cannot run programs as another
# user, as in some containers) "start" says why and exits with 77, which the tests take for "skip".
set -euo pipefail

bin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)"
[ -x "$bin/initdb" ] || { echo "PostgreSQL server programs not found (package postgresql)" >&2; exit 1; }

as_owner() {
    if [ "$(id -u)" -eq 0 ]; then
        setpriv --reuid=nobody --regid=nogroup --clear-groups --reset-env -- env PATH="$bin:/usr/bin:/bin" "$@"
    else
        "$@"
    fi
}

cmd="${1:-}"; dir="${2:-}"
[ -n "$dir" ] || { echo "usage: $0 start|stop DIR" >&2; exit 2; }

case "$cmd" in
start)
    if [ -n "${BOOKRENTAL_NO_TEST_SERVER:-}" ]; then
        echo "No test server: BOOKRENTAL_NO_TEST_SERVER is set." >&2; exit 77
    fi
    if ! as_owner true 2>/dev/null; then
        why="programs cannot run as the user nobody here"
        # A root made with mktemp (as some build sandboxes do) is closed to every other user.
        [ $(( 0$(stat -c %a /) & 1 )) -eq 0 ] && why="the root folder / is closed to other users (mode $(stat -c %a /))"
        echo "No test server: running as root, and $why." >&2; exit 77
    fi
    mkdir -p "$dir"
    dir="$(cd "$dir" && pwd)"
    [ "$(id -u)" -eq 0 ] && chown nobody:nogroup "$dir"
    chmod 700 "$dir"
    owner="$(as_owner id -un)"
    as_owner "$bin/initdb" -D "$dir/data" -U "$owner" --auth=trust -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 \
        || { cat "$dir/initdb.log" >&2; exit 1; }
    listen="''"
    [ -n "${PG_TCP_PORT:-}" ] && listen="'127.0.0.1'"
    port="${PG_TCP_PORT:-5432}"
    as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
        -o "-c listen_addresses=$listen -c port=$port -c unix_socket_directories='$dir' -c fsync=off \
-c synchronous_commit=off -c full_page_writes=off -c max_connections=200" start >/dev/null \
        || { cat "$dir/server.log" >&2; exit 1; }
    # The socket folder is the server's; the tests, as another user, reach it through the socket.
    chmod 711 "$dir"
    echo "postgresql:///postgres?host=$dir&port=$port&user=$owner"
    ;;
stop)
    if [ -d "$dir/data" ]; then
        as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$dir"
    ;;
*)
    echo "usage: $0 start|stop DIR" >&2; exit 2
    ;;
esac
