#!/usr/bin/env bash
# Builds the benchmarks (RelWithDebInfo, the build type the program ships with) in build-bench/,
# runs every one of them with repetitions, and prints one table: each operation's median, its
# floor's median measured in the same run, the ratio and the aim.
#
#   bench/run-all.sh [repetitions]     (5 when not given; at least 5 for the README's figures)
#
# Everything runs on Qt's offscreen platform. The JSON results stay in build-bench/results/.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$here/build-bench"
results="$build/results"
repetitions="${1:-5}"

"$here/scripts/install-deps.sh" test

if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DDALVEK_BUILD_TESTS=OFF -DDALVEK_BUILD_BENCH=ON >/dev/null
fi
cmake --build "$build" --target bench_window bench_process dalvek_data_bench bench_print \
    bench_backup >&2
mkdir -p "$results"

export QT_QPA_PLATFORM=offscreen
export LANG=pt_BR.UTF-8
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 700 "$XDG_RUNTIME_DIR"

load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
run() {  # run <name> <binary>: repetitions interleaved at random, medians kept
    local name="$1" binary="$2"
    echo "Running $name ($repetitions repetitions)..." >&2
    if ! "$binary" --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
        --benchmark_enable_random_interleaving=true \
        --benchmark_out="$results/$name.json" --benchmark_out_format=json >/dev/null 2>&1; then
        echo "warning: $name did not finish; its rows show what it measured" >&2
    fi
    [ -s "$results/$name.json" ] || echo '{"benchmarks": []}' >"$results/$name.json"
}
run window "$build/bench/bench_window"
run process "$build/bench/bench_process"
run data "$build/bench/dalvek_data_bench"
run print "$build/bench/bench_print"
run backup "$build/bench/bench_backup"
load_after="$(cut -d' ' -f1-3 /proc/loadavg)"

# value <file> <benchmark> <median|cv> [counter]: the aggregate of the repetitions, times in ms
# (a counter as it is), the coefficient of variation in percent.
value() {
    local file="$results/$1.json" name="$2" aggregate="$3" counter="${4:-}"
    jq -r --arg name "$name" --arg aggregate "$aggregate" --arg counter "$counter" '
        [.benchmarks[] | select(.run_name == $name and .aggregate_name == $aggregate)][0] as $b
        | if $b == null then "nan"
          elif $counter != "" and $aggregate == "cv" then $b[$counter] * 100
          elif $counter != "" then $b[$counter]
          elif $aggregate == "cv" then $b.real_time * 100
          else $b.real_time * ({"ns": 1e-6, "us": 1e-3, "ms": 1, "s": 1000}[$b.time_unit])
          end' "$file"
}

printf '%-58s | %12s | %-34s | %12s | %7s | %-16s | %5s\n' \
    "Operation" "Median" "Floor" "Floor median" "Ratio" "Aim" "CV"
printf '%s\n' "$(printf -- '-%.0s' {1..166})"
# row <label> <unit> <value> <floor label> <floor value> <aim> <cv %>
row() {
    local label="$1" unit="$2" v="$3" floor_label="$4" f="$5" aim="$6" cv="$7"
    local shown_v shown_f ratio
    shown_v="$(awk -v x="$v" -v u="$unit" 'BEGIN { if (x == "nan") print "-"; else printf "%.3g %s", x, u }')"
    shown_f="$(awk -v x="$f" -v u="$unit" 'BEGIN { if (x == "nan" || x == "") print "-"; else printf "%.3g %s", x, u }')"
    ratio="$(awk -v a="$v" -v b="$f" 'BEGIN { if (a == "nan" || b == "nan" || b == "" || b == 0) print "-"; else printf "%.2fx", a / b }')"
    cv="$(awk -v c="$cv" 'BEGIN { if (c == "nan" || c == "") print "-"; else printf "%.0f%%", c }')"
    printf '%-58s | %12s | %-34s | %12s | %7s | %-16s | %5s\n' \
        "$label" "$shown_v" "$floor_label" "$shown_f" "$ratio" "$aim" "$cv"
}
us_to_ms() { awk -v x="$1" 'BEGIN { if (x == "nan") print "nan"; else print x / 1000 }'; }

empty="$(value process BM_StartUpEmptyWindowProcess/iterations:20/manual_time median)"
for cards in 0 10000; do
    name="BM_StartUpProgramProcess/$cards/iterations:20/manual_time"
    row "Start-up, whole process, $cards cards, no scheduler" ms \
        "$(value process "$name" median)" "empty QMainWindow process" "$empty" "<= 1.5x" \
        "$(value process "$name" cv)"
done
name="BM_StartUpProgramProcessWithScheduler/0/iterations:20/manual_time"
row "Start-up, whole process, 0 cards, scheduler with 1 queue" ms \
    "$(value process "$name" median)" "empty QMainWindow process" "$empty" "<= 1.5x" \
    "$(value process "$name" cv)"
name="BM_StartUpEmptyWindowWithProgramLibraries/iterations:20/manual_time"
row "  (empty window, the program's libraries loaded, unused)" ms \
    "$(value process "$name" median)" "empty QMainWindow process" "$empty" "-" \
    "$(value process "$name" cv)"
empty_in="$(value window BM_StartUpEmptyWindow/min_time:0.500 median)"
for cards in 0 10000; do
    name="BM_StartUpWindow/$cards/min_time:0.500"
    row "Start-up in this process (window only), $cards cards" ms \
        "$(value window "$name" median)" "empty QMainWindow, same process" "$empty_in" "<= 1.5x" \
        "$(value window "$name" cv)"
done
for cards in 0 1000 10000; do
    name="BM_FinalizeCard/$cards/iterations:100"
    floor="$(us_to_ms "$(value window "$name" median floor_us)")"
    row "Finalize a 31-day card, $cards stored: handler" ms \
        "$(us_to_ms "$(value window "$name" median handler_us)")" \
        "plain insert, same iterations" "$floor" "<= 2x" "$(value window "$name" cv handler_us)"
    row "Finalize a 31-day card, $cards stored: with repaint" ms \
        "$(us_to_ms "$(value window "$name" median total_us)")" \
        "plain insert, same iterations" "$floor" "< 100 ms" "$(value window "$name" cv total_us)"
done
row "Show calculation page, list on last row, 10000 cards" ms \
    "$(us_to_ms "$(value window BM_ShowCalculationPage/10000/iterations:50 median total_us)")" \
    "the same over an empty table" \
    "$(us_to_ms "$(value window BM_ShowCalculationPage/0/iterations:50 median total_us)")" \
    "< 100 ms" "$(value window BM_ShowCalculationPage/10000/iterations:50 cv total_us)"
row "Open a card (Incluir Funcionario), 10000 cards" ms \
    "$(value window BM_OpenCard/10000/iterations:50 median)" "-" "" "< 100 ms" \
    "$(value window BM_OpenCard/10000/iterations:50 cv)"
row "Delete a card, 10000 cards" ms \
    "$(value window BM_DeleteCard/10000/iterations:20 median)" "-" "" "< 100 ms" \
    "$(value window BM_DeleteCard/10000/iterations:20 cv)"
row "Print every card of 10000 to a counting destination" ms \
    "$(value window BM_PrintAllCards/10000/iterations:3 median)" \
    "build printout bytes, no engine" "$(value print BM_BuildPrintout median)" "< 100 ms" \
    "$(value window BM_PrintAllCards/10000/iterations:3 cv)"
mem_empty="$(value process BM_PeakMemoryEmptyWindow/iterations:1/manual_time median maxrss_kib)"
for cards in 0 10000; do
    name="BM_PeakMemoryProgram/$cards/iterations:1/manual_time"
    row "Peak memory (MiB), $cards cards: shown, scrolled, printed" MiB \
        "$(awk -v k="$(value process "$name" median maxrss_kib)" 'BEGIN { print k / 1024 }')" \
        "empty QMainWindow process" \
        "$(awk -v k="$mem_empty" 'BEGIN { print k / 1024 }')" "(reported)" "-"
done
row "Engine: open and read every field, 10000 cards" ms \
    "$(value data BM_OpenAndReadEveryField/10000 median)" "plain sqlite3_step loop" \
    "$(value data BM_PlainStepLoop/10000 median)" "-" "$(value data BM_OpenAndReadEveryField/10000 cv)"
row "Engine: store a card (post, reopens, last row), 10000" ms \
    "$(value data BM_StoreCard/10000/iterations:200 median)" "plain insert" \
    "$(value data BM_PlainInsert/10000/iterations:200 median)" "<= 2x" \
    "$(value data BM_StoreCard/10000/iterations:200 cv)"
row "Printout loop of 10000 cards to a file" ms \
    "$(value print BM_PrintoutLoopToFile median)" "write the same bytes to a file" \
    "$(value print BM_WriteSameBytesToFile median)" "-" "$(value print BM_PrintoutLoopToFile cv)"
take="BM_TakeBackup/iterations:5"
row "Backup before a deletion, 100000 cards (68 MB)" ms "$(value backup "$take" median)" \
    "cp of the file, made durable" "$(value backup BM_CopyFileDurably/iterations:5 median)" "-" \
    "$(value backup "$take" cv)"
row "  the same backup" ms "$(value backup "$take" median)" "plain sqlite3_backup loop" \
    "$(value backup BM_PlainBackupLoop/iterations:5 median)" "-" "$(value backup "$take" cv)"
row "Daily quick_check, 100000 cards (off the window's thread)" ms \
    "$(value backup BM_QuickCheck/iterations:5 median)" "-" "" "-" \
    "$(value backup BM_QuickCheck/iterations:5 cv)"
row "Start-up looks: table shape, companion files, 100000 cards" ms \
    "$(value backup BM_StartUpChecks/iterations:50 median)" "-" "" "< 100 ms" \
    "$(value backup BM_StartUpChecks/iterations:50 cv)"
echo
echo "Build: RelWithDebInfo; Qt platform: offscreen; $(nproc) cores; repetitions: $repetitions."
echo "Load average before: $load_before; after: $load_after. CV: the coefficient of variation"
echo "of the operation's figure over the repetitions. Floor CV of finalizing (the paired insert):"
for cards in 0 1000 10000; do
    name="BM_FinalizeCard/$cards/iterations:100"
    printf '  %s cards: %.0f%%; handler over floor within each repetition, median: %.2fx\n' \
        "$cards" "$(value window "$name" cv floor_us)" "$(value window "$name" median ratio)"
done
