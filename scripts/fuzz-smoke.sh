#!/usr/bin/env bash
# Gives every fuzz harness of build-asan (built by scripts/test-sanitizers.sh) a short run
# starting from its seed corpus in tests/fuzz/corpus. New inputs go to a temporary folder,
# never into the repository. Seconds per harness: QV_FUZZ_SECONDS (default 10). Each
# harness runs on one core, so as many run side by side as there are cores
# (QV_FUZZ_JOBS, default nproc); each still gets its full seconds.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${QV_FUZZ_SECONDS:-10}"
jobs="${QV_FUZZ_JOBS:-$(nproc)}"
source scripts/sanitizer-options.sh
export QT_QPA_PLATFORM=offscreen

mapfile -t harnesses < <(find build-asan/fuzz -maxdepth 1 -type f -name 'fuzz_*' -perm -u+x 2>/dev/null | sort)
if [ ${#harnesses[@]} -eq 0 ]; then
    echo "fuzz-smoke: no harnesses in build-asan/fuzz; run scripts/test-sanitizers.sh first" >&2
    exit 1
fi
for harness in "${harnesses[@]}"; do
    name="$(basename "$harness")"
    if [ ! -d "tests/fuzz/corpus/$name" ]; then
        echo "fuzz-smoke: $name has no seed corpus in tests/fuzz/corpus/$name" >&2
        exit 1
    fi
done

work="$(mktemp -d)"
trap 'kill $(jobs -p) 2>/dev/null || true; wait; rm -rf "$work"' EXIT

# Runs one harness; its log, findings and status stay in $work under its name.
fuzz_one() {
    local harness=$1 name
    name="$(basename "$harness")"
    mkdir -p "$work/$name" "$work/$name-artifacts"
    if "$harness" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
        -artifact_prefix="$work/$name-artifacts/" "$work/$name" "tests/fuzz/corpus/$name" \
        >"$work/$name.log" 2>&1; then
        echo 0 >"$work/$name.status"
    else
        echo 1 >"$work/$name.status"
    fi
}

echo "fuzz-smoke: ${#harnesses[@]} harnesses for ${seconds}s each, $jobs at a time"
for harness in "${harnesses[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
        wait -n || true
    done
    fuzz_one "$harness" &
done
wait

failed=0
for harness in "${harnesses[@]}"; do
    name="$(basename "$harness")"
    if [ "$(cat "$work/$name.status" 2>/dev/null)" != 0 ]; then
        tail -n 60 "$work/$name.log" >&2
        for crash in "$work/$name-artifacts"/*; do
            [ -e "$crash" ] && echo "fuzz-smoke: failing input ($(basename "$crash")): $(base64 -w0 "$crash")" >&2
        done
        echo "fuzz-smoke: $name FAILED" >&2
        failed=1
        continue
    fi
    echo "fuzz-smoke: $name: $(grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$work/$name.log" | tr '\n' ' ')"
done
[ "$failed" -eq 0 ] || exit 1
echo "fuzz-smoke: ${#harnesses[@]} harnesses passed"
