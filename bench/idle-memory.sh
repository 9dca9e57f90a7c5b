#!/usr/bin/env bash
# bench/idle-memory.sh [--build DIR] [--program PATH] [--screen WxH] [--runs N]
#                      [--massif OUT | --callgrind OUT] [--top N] [FILE...]
#
# What the program holds once its first window is idle: starts the built program with the
# files given (none: the empty first window) on a fresh private home, on a virtual X screen of
# its own, waits until the program has shown its window and stopped using the processor, reads
# /proc/PID/smaps_rollup and a breakdown of smaps by mapping, and ends the program with Ctrl+Q
# as a user would, so that a tool it runs under (--massif) writes its output. Prints each
# run's figures and the median resident size (MiB) of the runs.
#
# --massif OUT runs the program under valgrind's massif once and writes a snapshot taken at
# the idle window to OUT (read it with ms_print OUT): what the heap holds, by the code that
# asked; OUT.end is massif's own output at the end of the run. --callgrind OUT runs it under
# callgrind instead, for the functions that a start to the idle window runs
# (tools/startup-order.py reads them). --screen sets the virtual screen's size (1280x800
# unless given), so that a figure can be set beside another program's taken on the same
# screen; --program measures that other program (it is started with the files, the same way).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
runs=3
massif=""
callgrind=""
top=25
screen=1280x800
program=""
files=()
while (($#)); do
    case "$1" in
    --build) build="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --massif) massif="$2"; shift 2 ;;
    --callgrind) callgrind="$2"; shift 2 ;;
    --top) top="$2"; shift 2 ;;
    --screen) screen="$2"; shift 2 ;;
    --program) program="$(command -v "$2" || true)"; [[ -n "$program" ]] || { echo "no program $2" >&2; exit 2; }; shift 2 ;;
    -h | --help) sed -n '2,19p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) files+=("$(realpath "$1")"); shift ;;
    esac
done
[[ -n "$program" ]] || program="$build/src/quorvel"
[[ -x "$program" ]] || { echo "no program at $program" >&2; exit 2; }

if [[ -z "${QUORVEL_IDLE_MEMORY_SCREEN:-}" ]]; then
    args=(--build "$build" --program "$program" --runs "$runs" --top "$top")
    [[ -n "$massif" ]] && args+=(--massif "$(realpath -m "$massif")")
    [[ -n "$callgrind" ]] && args+=(--callgrind "$(realpath -m "$callgrind")")
    exec env QUORVEL_IDLE_MEMORY_SCREEN=1 "$root/tools/virtual-screen.py" --screen "$screen" "${BASH_SOURCE[0]}" "${args[@]}" "${files[@]}"
fi

# Processor ticks (user + system) of the process, or nothing once it has ended.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || true; }
rss_kib() { awk '/^Rss:/ { print $2 }' "/proc/$1/smaps_rollup" 2>/dev/null || true; }

# Idle: the window is shown, and neither the processor time nor the resident size changed
# over the last 3 seconds (more under valgrind, which is slower at everything).
wait_for_idle() {
    local pid=$1 quiet_needed=$2 bound=$3 quiet=0 last="" now waited=0 window=""
    while ((waited < bound * 2)); do
        kill -0 "$pid" 2>/dev/null || { echo "the program ended before it was idle" >&2; return 1; }
        [[ -n "$window" ]] || window="$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1 || true)"
        now="$(ticks "$pid") $(rss_kib "$pid")"
        if [[ -n "$window" && "$now" == "$last" ]]; then
            quiet=$((quiet + 1))
            ((quiet >= quiet_needed * 2)) && { echo "$window"; return 0; }
        else
            quiet=0
        fi
        last="$now"
        sleep 0.5
        waited=$((waited + 1))
    done
    echo "the program was not idle within $bound s" >&2
    return 1
}

# Resident KiB by mapping: program code, each library, heap, anonymous, X shared memory ...
breakdown() {
    awk -v top="$1" '
        /^[0-9a-f]+-[0-9a-f]+ / {
            name = ($6 == "") ? "[anon]" : $6
            for (i = 7; i <= NF; ++i) name = name " " $i
            if (name ~ /^\/SYSV/) name = "[X shared memory]"
            else if (name ~ /^\/memfd:/) name = "[memfd]"
            else if (name ~ /^\//) { n = split(name, parts, "/"); name = parts[n] }
            next
        }
        /^Rss:/ { rss[name] += $2; total += $2 }
        END {
            for (n in rss) printf "%10.1f  %s\n", rss[n] / 1024, n
            printf "%10.1f  (total)\n", total / 1024
        }' "/proc/$2/smaps" | sort -rn | head -n "$((top + 1))"
}

end_program() {
    local pid=$1 window=$2 i
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    xdotool key ctrl+q 2>/dev/null || true
    for ((i = 0; i < 600; ++i)); do
        kill -0 "$pid" 2>/dev/null || { wait "$pid" || true; return 0; }
        # A question on the way out (none is expected) is answered No.
        if ((i % 20 == 19)); then
            for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null || true); do
                [[ "$w" == "$window" ]] || xdotool windowfocus --sync "$w" key alt+n 2>/dev/null || true
            done
        fi
        sleep 0.5
    done
    echo "the program did not end after Ctrl+Q; killed" >&2
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" || true
    return 1
}

one_run() {
    local home pid window wrap=() quiet=3 bound=120
    home="$(mktemp -d "${TMPDIR:-/tmp}/quorvel-idle-memory.XXXXXX")"
    mkdir -p "$home/.config" "$home/.local/share" "$home/.cache" "$home/runtime"
    chmod 700 "$home/runtime"
    if [[ -n "$massif" ]]; then
        wrap=(valgrind --tool=massif --massif-out-file="$massif.end" --threshold=0.02 --depth=40
            --vgdb=yes --vgdb-prefix="$home/vgdb")
        quiet=10
        bound=900
    elif [[ -n "$callgrind" ]]; then
        wrap=(valgrind --tool=callgrind --demangle=no --callgrind-out-file="$callgrind")
        quiet=10
        bound=900
    fi
    env -i PATH="$PATH" DISPLAY="$DISPLAY" XAUTHORITY="${XAUTHORITY:-}" HOME="$home" \
        XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
        XDG_RUNTIME_DIR="$home/runtime" TMPDIR="$home" LC_ALL=C BROWSER=true QT_QPA_PLATFORM=xcb \
        "${wrap[@]}" "$program" "${files[@]}" >"$home/output.txt" 2>&1 &
    pid=$!
    trap 'kill -KILL '"$pid"' 2>/dev/null || true' EXIT
    if ! window="$(wait_for_idle "$pid" "$quiet" "$bound")"; then
        kill -KILL "$pid" 2>/dev/null || true
        local status=0
        wait "$pid" || status=$?
        echo "exit status $status; its output:" >&2
        cat "$home/output.txt" >&2
        rm -rf "$home"
        return 1
    fi
    # Under valgrind the program's own pages are the tool's; only the tool's output counts there.
    if [[ -n "$massif" ]]; then
        vgdb --vgdb-prefix="$home/vgdb" --pid="$pid" detailed_snapshot "$massif" >/dev/null
    elif [[ -z "$callgrind" ]]; then
        awk '/^(Rss|Pss|Pss_Anon|Pss_File|Pss_Shmem|Anonymous|Private_Dirty|Shared_Clean):/ {
                printf "%s %.1f MiB  ", $1, $2 / 1024 } END { print "" }' "/proc/$pid/smaps_rollup"
        breakdown "$top" "$pid"
        echo "rss_kib $(rss_kib "$pid")" >>"$summary"
    fi
    end_program "$pid" "$window"
    trap - EXIT
    rm -rf "$home"
}

summary="${TMPDIR:-/tmp}/quorvel-idle-memory-$$.rss"
if [[ -n "$massif$callgrind" ]]; then
    one_run
    echo "output: $massif$callgrind"
    exit 0
fi
rm -f "$summary"
for ((run = 1; run <= runs; ++run)); do
    echo "== run $run of $runs: $(basename "$program") on $(xdpyinfo 2>/dev/null | awk '/dimensions:/ { print $2 }'): ${files[*]:-no file}"
    one_run
done
sort -n -k2 "$summary" | awk '{ v[NR] = $2 } END {
    printf "median resident size of %d runs: %.1f MiB\n", NR, (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) / 1024 }'
rm -f "$summary"
