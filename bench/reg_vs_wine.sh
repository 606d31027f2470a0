#!/usr/bin/env bash
# Side by side: the sandbox's `reg` stand-in against Wine's own `reg` on the same generated hive.
# For each size, the hive is generated once, imported once into a private Wine prefix and copied
# once into a private sandbox; then export, delete and import of one key run alternately by both
# tools for several rounds, and the medians and their ratio (stand-in / Wine) are printed.
#
#   bench/reg_vs_wine.sh                      # sizes 1 8 24 80 (MB), 7 rounds, build/bin/reg
#   SIZES="1 8" ROUNDS=5 bench/reg_vs_wine.sh
#   REG_TOOL_BEFORE=/path/to/older/reg bench/reg_vs_wine.sh   # adds that build as a third column
#
# Needs wine and python3. Everything lives in one temporary folder, removed at the end (each Wine
# prefix takes several hundred MB while its size runs).
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
reg="${REG_TOOL:-$here/build/bin/reg}"
before="${REG_TOOL_BEFORE:-}"
sizes="${SIZES:-1 8 24 80}"
rounds="${ROUNDS:-7}"
key='HKEY_CLASSES_ROOT\*\shell\GenVerb00000'

command -v wine >/dev/null || { echo "wine is not installed" >&2; exit 1; }
[ -x "$reg" ] || { echo "no stand-in at $reg (build the reg target)" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/reg_vs_wine.XXXXXX")"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
    [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ] && wineserver -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Microseconds from bash itself: timing with date and awk would add processes to every sample.
now_us() { local t="${EPOCHREALTIME/[.,]/}"; echo "$((10#$t))"; }
# Runs a command, appends its wall time in ms to the named file, fails loudly on a non-zero exit.
timed() {
    local out="$1"
    shift
    local t0 t1
    t0=$EPOCHREALTIME
    if ! "$@" >/dev/null 2>&1 </dev/null; then
        echo "failed: $*" >&2
        exit 1
    fi
    t1=$EPOCHREALTIME
    t0="${t0/[.,]/}"
    t1="${t1/[.,]/}"
    echo "$(((10#$t1 - 10#$t0) / 1000)).$(printf '%03d' $(((10#$t1 - 10#$t0) % 1000)))" >>"$out"
}
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
spread() { sort -n "$1" | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.0f-%.0f", lo, hi }'; }

# One sandbox per tool build, each with its own copy of the hive.
standin() { # folder, binary, op...
    local box="$1" bin="$2"
    shift 2
    OLVEX_SANDBOX="$box" "$bin" "$@"
}

printf '%-5s %-7s %12s %14s %12s %7s' size op "stand-in ms" "(min-max)" "wine ms" ratio
[ -n "$before" ] && printf ' %12s %7s' "before ms" ratio
printf '\n'

for size in $sizes; do
    dir="$work/$size"
    mkdir -p "$dir/sandbox" "$dir/before"
    python3 "$here/tools/hivegen/hivegen.py" --size-mb "$size" --entries 300 -o "$dir/hive.reg" 2>/dev/null
    cp "$dir/hive.reg" "$dir/sandbox/HKEY_CLASSES_ROOT.reg"
    cp "$dir/hive.reg" "$dir/before/HKEY_CLASSES_ROOT.reg"

    export WINEPREFIX="$dir/prefix"
    wineboot -i >/dev/null 2>&1
    wineserver -w
    wineserver -p # stays up between calls, as a session's server does
    t0=$(now_us)
    wine reg import "$(winepath -w "$dir/hive.reg")" >/dev/null 2>&1
    t1=$(now_us)
    echo "# ${size} MB: $(stat -c %s "$dir/hive.reg") bytes; wine reg import of the whole hive took $(((t1 - t0) / 1000000)) s" >&2
    wexport="$(winepath -w "$dir/wine-export.reg")"

    # One warm-up round: Wine's server and caches, the stand-in's first look at a copied hive.
    standin "$dir/sandbox" "$reg" export "$key" "$dir/standin-export.reg" /y >/dev/null
    standin "$dir/sandbox" "$reg" import "$dir/standin-export.reg" >/dev/null
    wine reg export "$key" "$wexport" /y >/dev/null 2>&1
    if [ -n "$before" ]; then
        standin "$dir/before" "$before" export "$key" "$dir/before-export.reg" /y >/dev/null
        standin "$dir/before" "$before" import "$dir/before-export.reg" >/dev/null
    fi

    for ((r = 0; r < rounds; r++)); do
        timed "$dir/s.export" standin "$dir/sandbox" "$reg" export "$key" "$dir/standin-export.reg" /y
        timed "$dir/w.export" wine reg export "$key" "$wexport" /y
        [ -n "$before" ] && timed "$dir/b.export" standin "$dir/before" "$before" export "$key" "$dir/before-export.reg" /y
        timed "$dir/w.delete" wine reg delete "$key" /f
        timed "$dir/s.delete" standin "$dir/sandbox" "$reg" delete "$key" /f
        [ -n "$before" ] && timed "$dir/b.delete" standin "$dir/before" "$before" delete "$key" /f
        timed "$dir/s.import" standin "$dir/sandbox" "$reg" import "$dir/standin-export.reg"
        timed "$dir/w.import" wine reg import "$wexport"
        [ -n "$before" ] && timed "$dir/b.import" standin "$dir/before" "$before" import "$dir/before-export.reg"
    done

    for op in export delete import; do
        s=$(median "$dir/s.$op")
        w=$(median "$dir/w.$op")
        printf '%-5s %-7s %12.1f %14s %12.1f %7.2f' "$size" "$op" "$s" "($(spread "$dir/s.$op"))" "$w" \
            "$(awk -v a="$s" -v b="$w" 'BEGIN { print a / b }')"
        if [ -n "$before" ]; then
            b=$(median "$dir/b.$op")
            printf ' %12.1f %7.2f' "$b" "$(awk -v a="$b" -v c="$w" 'BEGIN { print a / c }')"
        fi
        printf '\n'
    done
    wineserver -k 2>/dev/null || true
    rm -rf "$dir"
    unset WINEPREFIX
done
