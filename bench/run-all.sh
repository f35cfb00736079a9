#!/usr/bin/env bash
# Builds the benchmarks (RelWithDebInfo, the build type the program ships with) in build-bench/,
# runs every one of them with repetitions, and prints one table: each operation's median, its
# floor's median measured in the same run, the ratio and the aim. Where a ratio is marked
# "paired", it is the median of the ratios taken within each round or iteration, not the ratio
# of the two medians.
#
#   bench/run-all.sh [repetitions]     (5 when not given; at least 5 for the README's figures)
#   bench/run-all.sh --table           the table again from the results of the last run
#
# Everything runs on Qt's offscreen platform. The JSON results stay in build-bench/results/; the
# card tables of 100,000 and 1,000,000 cards are made once, in build-bench/cards/, and copied
# for each benchmark (about 0.7 GB each while in use).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$here/build-bench"
results="$build/results"
table_only=false
if [ "${1:-}" = --table ]; then
    table_only=true
    shift
fi
repetitions="${1:-5}"

if ! $table_only; then
    "$here/scripts/install-deps.sh" test

    if [ ! -f "$build/build.ninja" ]; then
        cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DDALVEK_BUILD_TESTS=OFF -DDALVEK_BUILD_BENCH=ON >/dev/null
    fi
    cmake --build "$build" --target bench_window bench_process dalvek_data_bench bench_print \
        bench_backup bench_server bench_timeclock bench_days bench_import >&2
    mkdir -p "$results"
    export DALVEK_BENCH_CARDS_FOLDER="$build/cards"

    export QT_QPA_PLATFORM=offscreen
    export LANG=pt_BR.UTF-8
    export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
    chmod 700 "$XDG_RUNTIME_DIR"

    load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
    # run <name> <binary> [filter] [repetitions]: repetitions interleaved at random, medians kept
    run() {
        local name="$1" binary="$2" filter="${3:-.}" times="${4:-$repetitions}"
        echo "Running $name ($times repetitions)..." >&2
        if ! "$binary" --benchmark_repetitions="$times" --benchmark_report_aggregates_only=true \
            --benchmark_filter="$filter" \
            --benchmark_enable_random_interleaving=true \
            --benchmark_out="$results/$name.json" --benchmark_out_format=json >/dev/null 2>&1; then
            echo "warning: $name did not finish; its rows show what it measured" >&2
        fi
        [ -s "$results/$name.json" ] || echo '{"benchmarks": []}' >"$results/$name.json"
    }
    # The PDF pages of 100,000 and 1,000,000 cards take minutes: once, apart.
    run window "$build/bench/bench_window" '-BM_SaveCardFile/0/(100000|1000000)/'
    run window_pdf "$build/bench/bench_window" 'BM_SaveCardFile/0/(100000|1000000)/' 1
    run process "$build/bench/bench_process"
    # The engine's clearing at 1,000,000 cards too: each round copies and clears two tables of 0.7 GB.
    DALVEK_BENCH_CLEAR_CARDS=10000,100000,1000000 run data "$build/bench/dalvek_data_bench"
    run print "$build/bench/bench_print"
    run backup "$build/bench/bench_backup"
    # A backup of a million cards takes seconds: the copy, its plain floor and the checks, 3 times.
    DALVEK_BENCH_CARDS=1000000 run backup_1m "$build/bench/bench_backup" \
        'BM_TakeBackup|BM_PlainBackupLoop|BM_QuickCheck|BM_StartUpChecks' 3
    # The engine over a PostgreSQL server the benchmark starts itself (10,000 cards).
    run server "$build/bench/bench_server"
    # Importing a clock's file: a year of 50 employees' punches.
    run timeclock "$build/bench/bench_timeclock"
    # The cards' days (on the file and a server of its own) and the monthly time sheets.
    run days "$build/bench/bench_days"
    # Importing a month of it for 50 employees against finalizing the same cards, on a SQLite
    # file and on a server the benchmark starts itself.
    run import "$build/bench/bench_import"
    load_after="$(cut -d' ' -f1-3 /proc/loadavg)"
else
    load_before="-" load_after="-"
fi

# value <file> <benchmark> <median|cv> [counter]: the aggregate of the repetitions, times in ms
# (a counter as it is), the coefficient of variation in percent; for a benchmark run once, its
# one run as the median.
value() {
    local file="$results/$1.json" name="$2" aggregate="$3" counter="${4:-}"
    jq -r --arg name "$name" --arg aggregate "$aggregate" --arg counter "$counter" '
        ([.benchmarks[] | select(.run_name == $name and .aggregate_name == $aggregate)][0]
         // (if $aggregate == "median"
             then [.benchmarks[] | select(.run_name == $name and .run_type == "iteration")][0]
             else null end)) as $b
        | if $b == null then "nan"
          elif $counter != "" and $aggregate == "cv" then $b[$counter] * 100
          elif $counter != "" then $b[$counter]
          elif $aggregate == "cv" then $b.real_time * 100
          else $b.real_time * ({"ns": 1e-6, "us": 1e-3, "ms": 1, "s": 1000}[$b.time_unit])
          end' "$file"
}

printf '%-62s | %11s | %-34s | %11s | %7s | %-10s | %5s\n' \
    "Operation" "Median" "Floor" "Floor median" "Ratio" "Aim" "CV"
printf '%s\n' "$(printf -- '-%.0s' {1..160})"
# row <label> <unit> <value> <floor label> <floor value> <aim> <cv %> [paired ratio]
row() {
    local label="$1" unit="$2" v="$3" floor_label="$4" f="$5" aim="$6" cv="$7" paired="${8:-}"
    local shown_v shown_f ratio
    shown_v="$(awk -v x="$v" -v u="$unit" 'BEGIN { if (x == "nan" || x == "") print "-"; else printf "%.3g %s", x, u }')"
    shown_f="$(awk -v x="$f" -v u="$unit" 'BEGIN { if (x == "nan" || x == "") print "-"; else printf "%.3g %s", x, u }')"
    if [ -n "$paired" ]; then
        ratio="$(awk -v r="$paired" 'BEGIN { if (r == "nan") print "-"; else printf "%.2fx p", r }')"
    else
        ratio="$(awk -v a="$v" -v b="$f" 'BEGIN { if (a == "nan" || b == "nan" || b == "" || b == 0) print "-"; else printf "%.2fx", a / b }')"
    fi
    cv="$(awk -v c="$cv" 'BEGIN { if (c == "nan" || c == "") print "-"; else printf "%.0f%%", c }')"
    printf '%-62s | %11s | %-34s | %11s | %7s | %-10s | %5s\n' \
        "$label" "$shown_v" "$floor_label" "$shown_f" "$ratio" "$aim" "$cv"
}
us_to_ms() { awk -v x="$1" 'BEGIN { if (x == "nan") print "nan"; else print x / 1000 }'; }
kib_to_mib() { awk -v x="$1" 'BEGIN { if (x == "nan") print "nan"; else print x / 1024 }'; }

# Start-up, whole processes, in rounds (bench_process): counters of the one benchmark.
rounds=BM_StartUpRounds/20/iterations:1/manual_time
r() { value process "$rounds" median "$1"; }
rcv() { value process "$rounds" cv "$1"; }
form="$(r form_ms)"
empty="$(r empty_ms)"
row "Start-up floor: the program's forms alone (form)" ms "$form" "-" "" "-" "$(rcv form_ms)"
row "Start-up reference: empty QMainWindow (empty)" ms "$empty" "form" "$form" "-" "$(rcv empty_ms)"
row "  (empty window, the program's libraries loaded, unused)" ms "$(r libs_ms)" \
    "form" "$form" "-" "$(rcv libs_ms)" "$(r libs_over_form)"
for cards in 0 100000 1000000; do
    aim="-"
    [ "$cards" = 0 ] && aim="<= 1.15x"
    [ "$cards" = 1000000 ] && aim="<= 1.25x"
    row "Start-up to idle, $cards cards, no scheduler" ms "$(r program_${cards}_ms)" \
        "form, same round" "$form" "$aim" "$(rcv program_${cards}_ms)" \
        "$(r program_${cards}_over_form)"
    row "  the same against the empty window" ms "$(r program_${cards}_ms)" \
        "empty, same round" "$empty" "-" "" "$(r program_${cards}_over_empty)"
    row "  until the chimes and the printer list (module loaded)" ms \
        "$(r program_${cards}_started_ms)" "form, same round" "$form" "-" \
        "$(rcv program_${cards}_started_ms)" "$(r program_${cards}_started_over_form)"
done
row "Start-up to idle, 1000000 cards, first start of the day" ms \
    "$(r program_1000000_daily_ms)" "form, same round" "$form" "-" \
    "$(rcv program_1000000_daily_ms)" "$(r program_1000000_daily_over_form)"
row "  (the daily check running beside: its quick check and backup)" ms \
    "$(r program_1000000_daily_ms)" "the same, backup of the day taken" \
    "$(r program_1000000_ms)" "-" ""
row "Start-up to idle, 0 cards, scheduler with 1 queue" ms "$(r program_0_scheduler_ms)" \
    "form, same round" "$form" "<= 1.15x" "$(rcv program_0_scheduler_ms)" \
    "$(r program_0_scheduler_over_form)"
row "  until the chimes and the printer list" ms "$(r program_0_scheduler_started_ms)" \
    "form, same round" "$form" "-" "$(rcv program_0_scheduler_started_ms)" \
    "$(r program_0_scheduler_started_over_form)"
empty_in="$(value window BM_StartUpEmptyWindow/min_time:0.500 median)"
for cards in 0 10000 100000 1000000; do
    name="BM_StartUpWindow/$cards/min_time:0.500"
    row "Start-up in this process (window only), $cards cards" ms \
        "$(value window "$name" median)" "empty QMainWindow, same process" "$empty_in" "-" \
        "$(value window "$name" cv)"
done

for cards in 0 1000 10000 100000 1000000; do
    name="BM_FinalizeCard/$cards/iterations:100"
    floor="$(us_to_ms "$(value window "$name" median floor_us)")"
    aim="<= 2x"
    row "Finalize a 31-day card, $cards stored: handler" ms \
        "$(us_to_ms "$(value window "$name" median handler_us)")" \
        "plain insert, same iterations" "$floor" "$aim" "$(value window "$name" cv handler_us)" \
        "$(value window "$name" median ratio)"
    row "Finalize a 31-day card, $cards stored: with repaint" ms \
        "$(us_to_ms "$(value window "$name" median total_us)")" \
        "plain insert, same iterations" "$floor" "< 100 ms" "$(value window "$name" cv total_us)"
done
empty_page="$(us_to_ms "$(value window BM_ShowCalculationPage/0/iterations:50 median total_us)")"
for cards in 10000 100000 1000000; do
    name="BM_ShowCalculationPage/$cards/iterations:50"
    row "Show calculation page, list on last row, $cards cards" ms \
        "$(us_to_ms "$(value window "$name" median total_us)")" "the same over an empty table" \
        "$empty_page" "< 100 ms" "$(value window "$name" cv total_us)"
done
for cards in 10000 1000000; do
    name="BM_OpenCard/$cards/iterations:50"
    row "Open a card (Incluir Funcionario), $cards cards" ms "$(value window "$name" median)" \
        "-" "" "< 100 ms" "$(value window "$name" cv)"
done
for cards in 10000 100000 1000000; do
    name="BM_DeleteCard/$cards/iterations:20"
    row "Delete a card, $cards cards (kept among the deleted): whole wait" ms \
        "$(us_to_ms "$(value window "$name" median total_us)")" "-" "" "< 100 ms" \
        "$(value window "$name" cv total_us)"
    row "  the handler: delete, lists mended" ms \
        "$(us_to_ms "$(value window "$name" median handler_us)")" "-" "" "<= 10 ms" \
        "$(value window "$name" cv handler_us)"
done
for cards in 10000 100000 1000000; do
    name="BM_ClearCards/$cards/iterations:3"
    row "Clear every card (Zerar, kept), $cards cards: whole wait" ms \
        "$(us_to_ms "$(value window "$name" median total_us)")" \
        "INSERT ... SELECT + DELETE, paired" "$(us_to_ms "$(value window "$name" median floor_us)")" \
        "<= 2x" "$(value window "$name" cv total_us)" "$(value window "$name" median ratio)"
done
for cards in 10000 1000000; do
    name="BM_PrintAllCards/$cards/iterations:3"
    row "Print every card of $cards to a counting destination" ms \
        "$(us_to_ms "$(value window "$name" median print_us)")" \
        "plain sqlite3_step + bytes, paired" "$(us_to_ms "$(value window "$name" median floor_us)")" \
        "<= 1.5x" "$(value window "$name" cv print_us)" "$(value window "$name" median ratio)"
done

# The card files from the card list's menu: the PDF pages (0) and the two spreadsheets (1, 2).
for file in 1 2 0; do
    what="spreadsheet of cards"
    [ "$file" = 2 ] && what="spreadsheet of days"
    [ "$file" = 0 ] && what="PDF pages"
    for cards in 10000 100000 1000000; do
        set=window iterations=3
        if [ "$file" = 0 ] && [ "$cards" != 10000 ]; then
            set=window_pdf iterations=1
        fi
        name="BM_SaveCardFile/$file/$cards/iterations:$iterations"
        row "Save every card of $cards as the $what" ms \
            "$(us_to_ms "$(value $set "$name" median save_us)")" \
            "same columns read, same bytes written" \
            "$(us_to_ms "$(value $set "$name" median floor_us)")" "<= 1.5x" \
            "$(value $set "$name" cv save_us)" "$(value $set "$name" median ratio)"
    done
done

form_rss="$(kib_to_mib "$(r form_rss_kib)")"
mem_empty="$(kib_to_mib "$(value process BM_PeakMemoryEmptyWindow/iterations:1/manual_time median maxrss_kib)")"
row "Peak memory (MiB), form floor at idle" MiB "$form_rss" "empty QMainWindow probe" \
    "$mem_empty" "-" "$(rcv form_rss_kib)"
for cards in 0 100000 1000000; do
    name="BM_PeakMemoryProgram/$cards/iterations:1/manual_time"
    aim="-"
    [ "$cards" = 1000000 ] && aim="<= 2x"
    row "Peak memory (MiB), $cards cards: shown, scrolled, printed" MiB \
        "$(kib_to_mib "$(value process "$name" median maxrss_kib)")" "form floor at idle" \
        "$form_rss" "$aim" "$(value process "$name" cv maxrss_kib)"
done

row "Engine: open and read every field, 10000 cards" ms \
    "$(value data BM_OpenAndReadEveryField/10000 median)" "plain sqlite3_step loop" \
    "$(value data BM_PlainStepLoop/10000 median)" "-" "$(value data BM_OpenAndReadEveryField/10000 cv)"
for cards in 10000 100000 1000000; do
    row "Engine: open the card list after another copy wrote, $cards" ms \
        "$(value data BM_OpenCardQueryAfterOutsideWrite/$cards median)" "-" "" "-" \
        "$(value data BM_OpenCardQueryAfterOutsideWrite/$cards cv)"
done
for cards in 100000 1000000; do
    row "  the same, every 1000th card deleted (numbers read), $cards" ms \
        "$(value data BM_OpenCardQueryWithGaps/$cards median)" "-" "" "-" \
        "$(value data BM_OpenCardQueryWithGaps/$cards cv)"
    row "  the same, older file without the index, $cards" ms \
        "$(value data BM_OpenCardQueryWithoutIndex/$cards/iterations:5 median)" "-" "" "-" \
        "$(value data BM_OpenCardQueryWithoutIndex/$cards/iterations:5 cv)"
done
for cards in 10000 1000000; do
    row "Engine: store a card (post, reopens, last row), $cards" ms \
        "$(value data BM_StoreCard/$cards/iterations:200 median)" "plain insert" \
        "$(value data BM_PlainInsert/$cards/iterations:200 median)" "<= 2x" \
        "$(value data BM_StoreCard/$cards/iterations:200 cv)"
done
for cards in 10000 100000 1000000; do
    name="BM_DeleteCardKept/$cards/iterations:50/manual_time"
    row "Engine: delete one card as listed, kept, $cards" ms \
        "$(value data "$name" median)" "plain DELETE + INSERT of the row, paired" \
        "$(us_to_ms "$(value data "$name" median floor_us)")" "<= 2x" \
        "$(value data "$name" cv)" "$(value data "$name" median ratio)"
done
for cards in 10000 100000 1000000; do
    iterations=5
    [ "$cards" = 1000000 ] && iterations=3
    name="BM_ClearCardsKept/$cards/iterations:$iterations/manual_time"
    row "Engine: clear every card (Zerar), kept, $cards" ms \
        "$(value data "$name" median)" "INSERT ... SELECT + DELETE, paired" \
        "$(us_to_ms "$(value data "$name" median floor_us)")" "<= 2x" \
        "$(value data "$name" cv)" "$(value data "$name" median ratio)"
done
name="BM_StoreCardDuringPurge/iterations:1/manual_time"
row "Engine: store a card beside the purge of 100000 deleted cards" ms \
    "$(us_to_ms "$(value data "$name" median during_us)")" "the same stores after it" \
    "$(us_to_ms "$(value data "$name" median after_us)")" "-" "$(value data "$name" cv during_us)"
row "  the longest store beside the purge / after it" ms \
    "$(us_to_ms "$(value data "$name" median during_max_us)")" "the longest after it" \
    "$(us_to_ms "$(value data "$name" median after_max_us)")" "< 1000 ms" \
    "$(value data "$name" cv during_max_us)"
for cards in 10000 1000000; do
    row "Data safety: quick check of the file, $cards" ms \
        "$(value data BM_QuickCheck/$cards/iterations:3 median)" "-" "" "-" \
        "$(value data BM_QuickCheck/$cards/iterations:3 cv)"
done
for cards in 10000 100000; do
    row "Engine: clear a list that changed (card by card), $cards" ms \
        "$(value data BM_ClearListedCards/$cards/iterations:1 median)" "-" "" "-" \
        "$(value data BM_ClearListedCards/$cards/iterations:1 cv)"
done
row "Printout loop of 10000 cards to a file" ms \
    "$(value print BM_PrintoutLoopToFile median)" "write the same bytes to a file" \
    "$(value print BM_WriteSameBytesToFile median)" "-" "$(value print BM_PrintoutLoopToFile cv)"
take="BM_TakeBackup/iterations:5"
row "Daily backup (Backups::Take), 100000 cards (68 MB)" ms "$(value backup "$take" median)" \
    "cp of the file, made durable" "$(value backup BM_CopyFileDurably/iterations:5 median)" "-" \
    "$(value backup "$take" cv)"
for set in backup backup_1m; do
    n=100000
    [ "$set" = backup_1m ] && n=1000000
    row "Daily backup (Backups::Take), $n cards" ms "$(value $set "$take" median)" \
        "plain sqlite3_backup loop" "$(value $set BM_PlainBackupLoop/iterations:5 median)" "-" \
        "$(value $set "$take" cv)"
    row "Daily quick_check, $n cards (off the window's thread)" ms \
        "$(value $set BM_QuickCheck/iterations:5 median)" "-" "" "-" \
        "$(value $set BM_QuickCheck/iterations:5 cv)"
    row "Start-up looks: table shape, companion files, $n cards" ms \
        "$(value $set BM_StartUpChecks/iterations:50 median)" "-" "" "< 100 ms" \
        "$(value $set BM_StartUpChecks/iterations:50 cv)"
done
row "Server: finalize a 31-day card, 10000 stored" ms \
    "$(value server BM_ServerFinalizeCard median)" "plain libpq BEGIN, INSERT, COMMIT" \
    "$(value server BM_PlainInsertCard median)" "<= 2x" "$(value server BM_ServerFinalizeCard cv)"
row "Server: open the card list, 10000 cards" ms "$(value server BM_ServerOpenCardList median)" \
    "plain libpq read of every row" "$(value server BM_PlainReadCardList median)" "<= 1.5x" \
    "$(value server BM_ServerOpenCardList cv)"
row "Server: the same after another connection wrote" ms \
    "$(value server BM_ServerOpenCardListAfterAnotherWrote median)" "-" "" "< 100 ms" \
    "$(value server BM_ServerOpenCardListAfterAnotherWrote cv)"
row "Server: the engine's part of a start" ms "$(value server BM_StartOnServer median)" \
    "the same on the SQLite file" "$(value server BM_StartOnFile median)" "< 100 ms" \
    "$(value server BM_StartOnServer cv)"
for layout in 0 1; do
    name="BM_ReadAndPairAfd/$layout/iterations:30"
    label="671, 3.3 MB"
    [ "$layout" = 1 ] && label="1510, 2.3 MB"
    row "Import a clock's file: a year of 50 employees ($label)" ms \
        "$(us_to_ms "$(value timeclock "$name" median afd_us)")" "std::getline of its lines, paired" \
        "$(us_to_ms "$(value timeclock "$name" median floor_us)")" "<= 3x" \
        "$(value timeclock "$name" cv afd_us)" "$(value timeclock "$name" median ratio)"
    [ "$layout" = 0 ] && row "  the same read, each line's check code worked out" ms \
        "$(us_to_ms "$(value timeclock "$name" median with_crc_us)")" "std::getline of its lines" \
        "$(us_to_ms "$(value timeclock "$name" median floor_us)")" "-" \
        "$(value timeclock "$name" cv with_crc_us)"
done
for cards in 0 10000; do
    name="BM_FinalizeWithDays/$cards/manual_time"
    row "Finalize a 31-day card with its days, $cards stored (store)" ms \
        "$(us_to_ms "$(value days "$name" median store_us)")" "plain insert of the same rows" \
        "$(us_to_ms "$(value days "$name" median floor_us)")" "<= 2x" \
        "$(value days "$name" cv store_us)" "$(value days "$name" median ratio)"
done
name="BM_ServerFinalizeWithDays/manual_time"
row "Server: finalize a 31-day card with its days, 10000 stored" ms \
    "$(us_to_ms "$(value days "$name" median store_us)")" "plain libpq, the same rows" \
    "$(us_to_ms "$(value days "$name" median floor_us)")" "<= 2x" \
    "$(value days "$name" cv store_us)" "$(value days "$name" median ratio)"
for cards in 0 10000; do
    name="BM_CorrectACard/$cards/manual_time"
    row "Correct a 31-day card, the card as it was kept, $cards stored" ms \
        "$(us_to_ms "$(value days "$name" median store_us)")" \
        "plain UPDATE of the row, its card-level row and days" \
        "$(us_to_ms "$(value days "$name" median floor_us)")" "<= 2x" \
        "$(value days "$name" cv store_us)" "$(value days "$name" median ratio)"
done
name="BM_ServerCorrectACard/manual_time"
row "Server: correct a 31-day card, the card as it was kept, 10000 stored" ms \
    "$(us_to_ms "$(value days "$name" median store_us)")" "plain libpq UPDATEs, the same rows" \
    "$(us_to_ms "$(value days "$name" median floor_us)")" "<= 2x" \
    "$(value days "$name" cv store_us)" "$(value days "$name" median ratio)"
for where in ListLookAtTheTick ServerListLookAtTheTick; do
    name="BM_$where/manual_time"
    label="The list's look at the tick (file)"
    floor_label="PRAGMA data_version"
    if [ "$where" = ServerListLookAtTheTick ]; then
        label="The list's look at the tick (server)"
        floor_label="plain libpq read of the counter"
    fi
    row "$label" ms "$(us_to_ms "$(value days "$name" median look_us)")" "$floor_label" \
        "$(us_to_ms "$(value days "$name" median floor_us)")" "< 1 ms" \
        "$(value days "$name" cv look_us)" "$(value days "$name" median ratio)"
done
name="BM_TimeSheets/1000/min_time:3.000/manual_time"
row "1,000 time sheets drawn (PDF)" ms "$(value days "$name" median sheets_ms)" \
    "the same texts, QPdfWriter alone" "$(value days "$name" median floor_ms)" "<= 1.5x" \
    "$(value days "$name" cv sheets_ms)" "$(value days "$name" median ratio)"
name="BM_ServerDeleteCardKept/iterations:50/manual_time"
row "Server: delete one card as listed, kept, 10000" ms "$(value server "$name" median)" \
    "plain BEGIN, DELETE, INSERT, COMMIT, paired" \
    "$(us_to_ms "$(value server "$name" median floor_us)")" "<= 2x" "$(value server "$name" cv)" \
    "$(value server "$name" median ratio)"
for cards in 10000 100000; do
    name="BM_ServerClearCardsKept/$cards/iterations:5/manual_time"
    row "Server: clear every card as listed, kept, $cards" ms "$(value server "$name" median)" \
        "INSERT ... SELECT + DELETE, paired" \
        "$(us_to_ms "$(value server "$name" median floor_us)")" "<= 2x" \
        "$(value server "$name" cv)" "$(value server "$name" median ratio)"
done
for engine in 0 1; do
    name="BM_ImportMonthAgainstFinalizing/$engine/iterations:20"
    label="SQLite file"
    [ "$engine" = 1 ] && label="server"
    finalize="$(us_to_ms "$(value import "$name" median finalize_us)")"
    row "Import one month of 50 employees, file to cards ($label)" ms \
        "$(us_to_ms "$(value import "$name" median import_us)")" "50 cards finalized, paired" \
        "$finalize" "-" "$(value import "$name" cv import_us)" "$(value import "$name" median ratio)"
    row "  its 50 cards stored alone (StoreImportedCards)" ms \
        "$(us_to_ms "$(value import "$name" median store_us)")" "50 cards finalized, paired" \
        "$finalize" "-" "$(value import "$name" cv store_us)" \
        "$(value import "$name" median store_ratio)"
done
echo
echo "Build: RelWithDebInfo; Qt platform: offscreen; $(nproc) cores; repetitions: $repetitions."
echo "Load average before: $load_before; after: $load_after. CV: the coefficient of variation"
echo "of the operation's figure over the repetitions; 'p': the median of ratios paired by round"
echo "or iteration."
