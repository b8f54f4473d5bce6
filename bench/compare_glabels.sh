#!/usr/bin/env bash
# Prints a list to a PDF on Avery L7160 with vantorel and with glabels-3-batch (Debian's glabels,
# another label program), and shows each run's time and peak memory side by side. Not for CI:
# glabels takes minutes for 10,000 rows.
#   bash bench/run.sh --compare          10,000 rows with both programs
#   GLABELS_ROWS="1000 5000" bash bench/run.sh --compare
#                                        glabels at fewer rows (vantorel still at 1,000 and 10,000)
set -euo pipefail
vantorel=${1:?the vantorel binary}
rows=10000
glabels_rows=${GLABELS_ROWS:-$rows}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8  # glabels reads the list's accents only in a UTF-8 locale

# n rows of four fields, some with accents; with a header line for vantorel.
make_list() {
    awk -v n="$1" 'BEGIN {
        for (i = 1; i <= n; i++)
            printf "Müller Nr %d,%d Hauptstraße,Köln %05d,Deutschland\n", i, i, i
    }' >"$work/rows-$1.csv"
    { echo "a,b,c,d"; cat "$work/rows-$1.csv"; } >"$work/list-$1.csv"
}

# The glabels document: the L7160 sheet, one text object of DejaVu Sans Mono 10 pt with the four
# merged fields; its transform (a0..a5) must be given or nothing is drawn.
make_document() {
    cat >"$work/labels-$1.glabels" <<DOC
<?xml version="1.0"?>
<Glabels-document xmlns="http://glabels.org/xmlns/3.0/">
  <Template brand="Avery" part="L7160" size="A4" description="Mailing labels">
    <Meta category="label"/>
    <Label-rectangle id="0" width="181.4pt" height="108pt" round="5pt" x_waste="0pt" y_waste="0pt">
      <Markup-margin size="5pt"/>
      <Layout nx="3" ny="7" x0="21.2pt" y0="43.9pt" dx="187.2pt" dy="108pt"/>
    </Label-rectangle>
  </Template>
  <Objects id="0" rotate="False">
    <Object-text x="5pt" y="5pt" w="171.4pt" h="98pt" justify="Left" valign="Top" auto_shrink="False" a0="1" a1="0" a2="0" a3="1" a4="0" a5="0">
      <Span font_family="DejaVu Sans Mono" font_size="10" font_weight="Regular" font_italic="False" color="0x000000ff" line_spacing="1">\${1}<NL/>\${2}<NL/>\${3}<NL/>\${4}</Span>
    </Object-text>
  </Objects>
  <Merge type="Text/Comma" src="$work/rows-$1.csv"/>
  <Data/>
</Glabels-document>
DOC
}

# "seconds peak-kB" of a command, from /usr/bin/time.
measure() {
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>"$work/stderr" || {
        echo "failed: $*" >&2
        cat "$work/stderr" >&2
        return 1
    }
    cat "$work/time"
}

pages() { pdfinfo "$1" 2>/dev/null | awk '/^Pages:/ {print $2}'; }

printf '%-10s %7s %9s %10s %6s\n' program rows seconds "peak MB" pages
row() { printf '%-10s %7s %9.2f %10.1f %6s\n' "$1" "$2" "$3" "$(echo "$4 / 1024" | bc -l)" "$5"; }

declare -A ours_time ours_mem
for n in $(printf '%s\n' 1000 $rows $glabels_rows | sort -nu); do
    make_list "$n"
    read -r t m < <(measure "$vantorel" print -q --stock 'sheet:"Avery L7160"' \
        --line1 '{a}' --line2 '{b}' --line3 '{c}' --line4 '{d}' -o "$work/ours-$n.pdf" "$work/list-$n.csv")
    ours_time[$n]=$t
    ours_mem[$n]=$m
    row vantorel "$n" "$t" "$m" "$(pages "$work/ours-$n.pdf")"
done
declare -A theirs_time theirs_mem
if command -v glabels-3-batch >/dev/null; then
    for n in $glabels_rows; do
        make_document "$n"
        read -r t m < <(measure glabels-3-batch -o "$work/theirs-$n.pdf" "$work/labels-$n.glabels")
        theirs_time[$n]=$t
        theirs_mem[$n]=$m
        row glabels "$n" "$t" "$m" "$(pages "$work/theirs-$n.pdf")"
    done
else
    echo "glabels-3-batch is not installed: no comparison" >&2
fi

echo
ratio() { echo "scale=1; $1 / ($2 + 0.000001)" | bc -l; }
echo "vantorel: $rows rows take $(ratio "${ours_time[$rows]}" "${ours_time[1000]}")x the time of 1000 (goal: at most 12x)"
for n in $glabels_rows; do
    [[ -n ${theirs_time[$n]:-} ]] || continue
    echo "at $n rows glabels takes $(ratio "${theirs_time[$n]}" "${ours_time[$n]}")x vantorel's time" \
        "(goal at 10000: 100x) and $(ratio "${theirs_mem[$n]}" "${ours_mem[$n]}")x its memory (goal: 20x)"
done
