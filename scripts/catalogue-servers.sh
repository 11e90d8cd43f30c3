# Sourced: catalogue-servers of a script's own. Needs $server (the binary)
# and $work (a folder), and adds every server's pid to the array pids, for
# the script to stop at its end.
#   catalogue_server_start NAME ARGUMENTS...  starts $server ARGUMENTS...
#       with its output in $work/NAME.out and $work/NAME.err; waits until it
#       serves; sets pid and url (http://HOST:PORT, no page).
#   catalogue_server_await PID NAME TEXT  waits until server NAME's output
#       holds TEXT.
# Both end the script, showing the output, when the server ends first or a
# minute passes.
#   seconds_since BEGUN  the seconds since BEGUN, a $(date +%s.%N), as 1.23

catalogue_server_start() { # name arguments...
    local name=$1
    shift
    "$server" "$@" >"$work/$name.out" 2>"$work/$name.err" &
    pid=$!
    pids+=("$pid")
    catalogue_server_await "$pid" "$name" "serving http"
    url=$(grep -o 'http://[^/ ]*' "$work/$name.out")
}

catalogue_server_await() { # pid name text
    local output=("$work/$2.out" "$work/$2.err")
    for _ in $(seq 1200); do
        grep -qs "$3" "${output[@]}" && return 0
        kill -0 "$1" 2>/dev/null || break
        sleep 0.05
    done
    echo "$0: no \"$3\" from catalogue-server $2:" >&2
    cat "${output[@]}" >&2
    exit 1
}

seconds_since() { # begun
    awk -v a="$1" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }'
}
