#!/usr/bin/env bash
# Runs vantorel on lists of 1,000 and 100,000 rows (and 1,000,000 with VANTOREL_BENCH_MILLION=1)
# beside floors of the same work, and prints one table: wall and CPU seconds of each, their
# ratios, peak memory and the time per row, so that growth with the list shows at a glance.
# The floors (bench/floors/): iconv to CP437 piped into a C splitter for continuous stock, and a
# pango/cairo program drawing the same L7160 cells for the PDF and the SVG and PNG pages (PNG
# written by cairo's own writer, so at 1,000 rows only: 100,000 would take it a quarter of an
# hour) and a label a page for the roll. Not for CI.
#   bash bench/run.sh --lists            (builds vantorel first)
#   bash bench/lists.sh build/vantorel
#   VANTOREL_BENCH_MILLION=1 VANTOREL_BENCH_CASES=continuous bash bench/lists.sh build/vantorel
set -euo pipefail
vantorel=$(realpath "${1:?the vantorel binary}")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8
: >"$work/settings.toml"
export VANTOREL_SETTINGS=$work/settings.toml  # the run does not depend on the user's settings

counts="1000 100000"
# VANTOREL_BENCH_CASES=continuous: only continuous stock and show, the cases measured in seconds.
only_continuous=0
[[ ${VANTOREL_BENCH_CASES:-} == continuous ]] && only_continuous=1
[[ ${VANTOREL_BENCH_MILLION:-} == 1 ]] && counts="$counts 1000000"

cc -O2 -o "$work/continuous-floor" "$here/floors/continuous.c"
# shellcheck disable=SC2046
cc -O2 -o "$work/pages-floor" "$here/floors/pages.c" $(pkg-config --cflags --libs pangocairo cairo-pdf cairo-svg)

# n rows of four fields with accents: UTF-8 with commas, and Windows-1252 with semicolons.
make_lists() {
    awk -v n="$1" 'BEGIN {
        print "Name,Street,Town,Country"
        for (i = 1; i <= n; i++)
            printf "Müller Nr %d,%d Hauptstraße,Köln %05d,Deutschland\n", i, i, i
    }' >"$work/utf8-$1.csv"
    tr , ';' <"$work/utf8-$1.csv" | iconv -f UTF-8 -t WINDOWS-1252 >"$work/cp1252-$1.csv"
}

# Runs a command under /usr/bin/time: "wall cpu peak-kB" in the file $1 (the wall from a
# nanosecond clock, as /usr/bin/time gives hundredths).
timed() {
    local into=$1 start end
    shift
    start=$(date +%s.%N)
    /usr/bin/time -f "%U %S %M" -o "$into.raw" "$@" || {
        echo "failed: $*" >&2
        return 1
    }
    end=$(date +%s.%N)
    awk -v s="$start" -v e="$end" '{ printf "%.4f %.2f %s\n", e - s, $1 + $2, $3 }' "$into.raw" >"$into"
}

# vantorel ARGS...: its "wall cpu peak-kB", or nothing when it fails (its errors on stderr).
ours() {
    if timed "$work/ours" "$vantorel" "$@" >/dev/null 2>"$work/stderr"; then
        cat "$work/ours"
    else
        cat "$work/stderr" >&2
    fi
}

# The continuous floor on a list: iconv and the splitter each timed; the wall is the pipeline's,
# the CPU both processes', the peak the splitter's (iconv maps the whole input file).
continuous_floor() {
    local list=$1 charset=$2 delimiter=$3 start end
    start=$(date +%s.%N)
    timed "$work/iconv" iconv -f "$charset" -t CP437//TRANSLIT "$list" |
        timed "$work/split" "$work/continuous-floor" "$delimiter" >/dev/null
    end=$(date +%s.%N)
    read -r _ c1 _ <"$work/iconv"
    read -r _ c2 m2 <"$work/split"
    awk -v s="$start" -v e="$end" -v c1="$c1" -v c2="$c2" -v m="$m2" \
        'BEGIN { printf "%.4f %.2f %d\n", e - s, c1 + c2, m }'
}

# pages_floor LIST [OUT [WxH]]: the pages floor drawing the list into OUT (floor.pdf unless
# told), on L7160 or one label a page of a WxH mm roll.
pages_floor() {
    timed "$work/floor" "$work/pages-floor" , "${2:-$work/floor.pdf}" ${3:+"$3"} <"$1"
    cat "$work/floor"
}

# pictures NAME N LIST FORMAT [FLOOR]: the list as pages of FORMAT into a folder of their own,
# beside the floor when asked, told when the two made a different number of pages.
pictures() {
    local name=$1 n=$2 list=$3 format=$4 floor=
    mkdir -p "$work/ours-$format" "$work/floor-$format"
    local drawn
    drawn=$(ours print -q "${sheet[@]}" -o "$work/ours-$format/p.$format" "$list")
    if [[ -n ${5:-} ]]; then
        floor=$(pages_floor "$list" "$work/floor-$format/p.$format")
        if [[ $(find "$work/ours-$format" -type f | wc -l) != $(find "$work/floor-$format" -type f | wc -l) ]]; then
            echo "the $format pages of vantorel and its floor differ in their count" >&2
        fi
    fi
    row "$name" "$n" "$drawn" "$floor"
    rm -rf "$work/ours-$format" "$work/floor-$format"
}

printf '%-28s %8s %8s %8s %8s %8s %6s %6s %8s %8s %8s\n' case rows "ours s" "ours cpu" \
    "floor s" "flr cpu" "wall x" "cpu x" "ours MB" "floor MB" "us/row"
# row CASE ROWS "ours: wall cpu kB" ["floor: wall cpu kB"]; a ratio over a floor that took
# no measurable time is "-".
row() {
    awk -v name="$1" -v n="$2" -v ours="$3" -v floor="${4:-}" 'BEGIN {
        if (split(ours, o, " ") < 3) {
            printf "%-28s %8s  failed\n", name, n
            exit
        }
        fw = fc = rw = rc = fm = "-"
        if (floor != "") {
            split(floor, f, " ")
            fw = sprintf("%.3f", f[1]); fc = sprintf("%.2f", f[2]); fm = sprintf("%.1f", f[3] / 1024)
            if (f[1] > 0) rw = sprintf("%.2f", o[1] / f[1])
            if (f[2] > 0) rc = sprintf("%.2f", o[2] / f[2])
        }
        printf "%-28s %8s %8.3f %8.2f %8s %8s %6s %6s %8.1f %8s %8.2f\n", name, n, o[1], o[2],
            fw, fc, rw, rc, o[3] / 1024, fm, o[1] * 1000000 / n
    }'
}

sheet=(--stock 'sheet:Avery L7160')
for n in $counts; do
    make_lists "$n"
    utf8=$work/utf8-$n.csv cp1252=$work/cp1252-$n.csv
    row "continuous utf-8 /dev/null" "$n" "$(ours print -q --stock continuous -o /dev/null "$utf8")" \
        "$(continuous_floor "$utf8" UTF-8 ,)"
    row "continuous 1252 /dev/null" "$n" "$(ours print -q --stock continuous -o /dev/null "$cp1252")" \
        "$(continuous_floor "$cp1252" WINDOWS-1252 ';')"
    row "continuous to a file" "$n" "$(ours print -q --stock continuous -o "$work/out.prn" "$utf8")"
    row "continuous to |cat" "$n" \
        "$(ours print -q --stock continuous -d "|cat >/dev/null" "$utf8")"
    row "show" "$n" "$(ours show -q "$utf8")"
    if ((only_continuous)); then
        rm -f "$work"/out.* "$utf8" "$cp1252"
        continue
    fi
    row "pdf on L7160" "$n" "$(ours print -q "${sheet[@]}" -o "$work/out.pdf" "$utf8")" \
        "$(pages_floor "$utf8")"
    pages() { pdfinfo "$1" | awk '/^Pages:/ { print $2 }'; }
    if [[ $(pages "$work/out.pdf") != $(pages "$work/floor.pdf") ]]; then
        echo "the PDFs of vantorel and its floor differ in their page count" >&2
    fi
    row "ps on L7160" "$n" "$(ours print -q "${sheet[@]}" -o "$work/out.ps" "$utf8")"
    # cairo keeps a record of every page of a PDF: the floor shows what of the growth is its.
    row "pdf on roll:89x28" "$n" "$(ours print -q --stock roll:89x28 -o "$work/out.pdf" "$utf8")" \
        "$(pages_floor "$utf8" "$work/floor.pdf" 89x28)"
    # Pictures are a file a page: to 100,000 rows.
    if ((n <= 100000)); then
        pictures "svg pages on L7160" "$n" "$utf8" svg floor
        png_floor=
        ((n <= 1000)) && png_floor=floor
        pictures "png pages on L7160" "$n" "$utf8" png "$png_floor"
    fi
    if ((n <= 100000)); then
        mkdir -p "$work/import"
        # Its floor: the same list converted and split as for continuous stock.
        row "import" "$n" "$(ours import -d "$work/import" "$utf8")" \
            "$(continuous_floor "$utf8" UTF-8 ,)"
        rm -rf "$work/import"
    fi
    rm -f "$work"/out.* "$utf8" "$cp1252"
done
