#!/usr/bin/env bash
# Gives every fuzz harness of build-asan (built by scripts/test-sanitizers.sh) a short run
# starting from its seed corpus in tests/fuzz/corpus. New inputs go to a temporary folder,
# never into the repository. Seconds per harness: QV_FUZZ_SECONDS (default 20).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${QV_FUZZ_SECONDS:-20}"
source scripts/sanitizer-options.sh
export QT_QPA_PLATFORM=offscreen

mapfile -t harnesses < <(find build-asan/fuzz -maxdepth 1 -type f -name 'fuzz_*' -perm -u+x 2>/dev/null | sort)
if [ ${#harnesses[@]} -eq 0 ]; then
    echo "fuzz-smoke: no harnesses in build-asan/fuzz; run scripts/test-sanitizers.sh first" >&2
    exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for harness in "${harnesses[@]}"; do
    name="$(basename "$harness")"
    seeds="tests/fuzz/corpus/$name"
    if [ ! -d "$seeds" ]; then
        echo "fuzz-smoke: $name has no seed corpus in $seeds" >&2
        exit 1
    fi
    mkdir -p "$work/$name"
    echo "fuzz-smoke: $name for ${seconds}s"
    if ! "$harness" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
        -artifact_prefix="$work/" "$work/$name" "$seeds" >"$work/$name.log" 2>&1; then
        tail -n 60 "$work/$name.log" >&2
        for crash in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
            [ -e "$crash" ] && echo "fuzz-smoke: failing input ($crash): $(base64 -w0 "$crash")" >&2
        done
        echo "fuzz-smoke: $name FAILED" >&2
        exit 1
    fi
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$work/$name.log" | tr '\n' ' '
    echo
done
echo "fuzz-smoke: ${#harnesses[@]} harnesses passed"
