#!/usr/bin/env bash
# The checks that CI runs after the main test run:
#   format every C++ source is as .clang-format lays it out (clang-format 14)
#   title the title screen in ui/crunchedscreen.cpp is what tools/titlescreen makes of title.txt
#   asan  the whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer
#   fuzz  each fuzz target of tests/fuzz for a short, fixed time from its seed corpus
#   soak  the random-key soak with a million keys (in the sanitizer build)
#   fresh the README's build with the test packages hidden, and with CUPS hidden (an error,
#         then a build with -DVANTOREL_CUPS=OFF), and with cairo and pango hidden likewise
#   deb   the Debian package built twice with dpkg-buildpackage and compared, checked (lintian,
#         control data, documents, hardening), unpacked into a folder, its man page read, its
#         program run in tmux to the manual and printing a page with its renderer module; the
#         README's build installed under a prefix and printing a page likewise
# With no arguments all seven run, in that order. The last line counts the checks passed and
# failed; the exit code is non-zero when any failed.
#
#   FUZZ_SECONDS        time for each fuzz target (default 12)
#   VANTOREL_SOAK_KEYS  keys of the soak (default 1000000)
#   VANTOREL_SOAK_SEED  seed of the soak (default: a new one, printed)
set -uo pipefail
cd "$(dirname "$0")/.."
src=$(pwd)
out=${CI_EXTRA_BUILD:-$src}  # where the build folders go
jobs=$(nproc)
passed=0
failed=0

check() {  # check NAME COMMAND...: runs the command and counts it
    local name=$1
    shift
    echo "=== $name"
    if "$@"; then
        echo "--- PASS: $name"
        passed=$((passed + 1))
    else
        echo "--- FAIL: $name"
        failed=$((failed + 1))
    fi
}

finish() {
    echo "$passed passed, $failed failed"
    exit $((failed > 0))
}

steps=("$@")
[[ ${#steps[@]} -eq 0 ]] && steps=(format title fresh asan fuzz soak deb)
wants() { [[ " ${steps[*]} " == *" $1 "* ]]; }

# What each step needs beyond the main build, with the Debian package that brings it.
needs() {  # needs STEP COMMAND-OR-FILE PACKAGE...
    local step=$1
    shift
    wants "$step" || return 0
    while [[ $# -gt 0 ]]; do
        if { [[ $1 == /* ]] && ! compgen -G "$1" >/dev/null; } ||
            { [[ $1 != /* ]] && ! command -v "$1" >/dev/null; }; then
            echo "missing for $step: $1 (Debian package $2)"
            missing=1
        fi
        shift 2
    done
}
missing=0
needs title python3 python3
needs format clang-format-14 clang-format-14
needs fuzz clang++-14 clang-14 /usr/lib/llvm-14/include/c++/v1/vector libc++-14-dev \
    /usr/lib/llvm-14/lib/libc++abi.so libc++abi-14-dev \
    '/usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a' libclang-rt-14-dev
needs deb cmake cmake dpkg-buildpackage dpkg-dev dh debhelper lintian lintian git git man man-db \
    tmux tmux readelf binutils
if [[ $missing -ne 0 ]]; then
    failed=$((failed + 1))
    finish
fi

# --- Title screen -----------------------------------------------------------------------------

# Every C++ source as .clang-format lays it out (clang-format 14, Debian's).
format_check() {
    (cd "$src" && git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format-14 --dry-run -Werror)
}
if wants format; then
    check "the sources follow .clang-format" format_check
fi

if wants title; then
    check "title screen matches tools/titlescreen/title.txt" \
        python3 "$src/tools/titlescreen/crunch.py" --check
fi

# --- Sanitizers -------------------------------------------------------------------------------

asan_dir=$out/build-asan
asan_reports=$asan_dir/sanitizer-reports
# The end-to-end tests send fatal signals on purpose: those are the program's to handle, not
# reports of the sanitizer's, so it leaves them alone.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:log_path=$asan_reports/asan:handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$asan_reports/ubsan"
# fontconfig's font caches live as long as the process: not leaks of ours.
export LSAN_OPTIONS="suppressions=$src/tests/lsan.supp:print_suppressions=0"

asan_build() {
    # -O1 alone (the Debug type adds no optimisation of its own) and line tables only: the
    # reports keep their file and line, and the build stays quick on two cores. The test
    # programs themselves at -O0: they are most of what is compiled and little of what runs.
    local flags="-O1 -g1 -fno-omit-frame-pointer -fsanitize=address,undefined"
    flags+=" -fno-sanitize-recover=all -D_GLIBCXX_ASSERTIONS"
    mkdir -p "$asan_dir"
    cmake -S "$src" -B "$asan_dir" -DCMAKE_BUILD_TYPE=Debug -DVANTOREL_BENCH=OFF \
        -DVANTOREL_TEST_FLAGS=-O0 \
        "-DCMAKE_CXX_FLAGS=$flags" "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" \
        >/dev/null && cmake --build "$asan_dir" -j"$jobs" >"$asan_dir/build.log" 2>&1 ||
        { tail -n 40 "$asan_dir/build.log"; return 1; }
}

# Reports written by programs that the tests run in a terminal land in files, not in a test's
# output: any file there fails the check.
no_reports() {
    if compgen -G "$asan_reports/*" >/dev/null; then
        head -n 60 "$asan_reports"/*
        return 1
    fi
}

asan_tests() {
    rm -rf "$asan_reports" && mkdir -p "$asan_reports"
    ctest --test-dir "$asan_dir" --output-on-failure -j"$jobs" --timeout 600 >"$asan_dir/ctest.log" 2>&1
    local status=$?
    grep -E '^[0-9]+% tests passed|\*\*\*(Failed|Timeout|Exception)|^[[:space:]]+[0-9]+ - ' \
        "$asan_dir/ctest.log" | tail -n 40
    no_reports && [[ $status -eq 0 ]]
}

if wants asan || wants soak; then
    check "sanitizer build" asan_build
fi
if wants asan; then
    check "test suite under ASan and UBSan" asan_tests
fi

# --- Fuzzing ----------------------------------------------------------------------------------

fuzz_dir=$out/build-fuzz
fuzz_seconds=${FUZZ_SECONDS:-12}
fuzz_cxx=clang++-14
fuzz_flags="-std=c++20 -stdlib=libc++ -O1 -g -fno-omit-frame-pointer -D_LIBCPP_DEBUG=0"

# The program's library once with coverage and sanitizers (libc++: clang 14 cannot compile
# libstdc++ 12's <ranges>), then one binary per target. Debian's libFuzzer runtime is itself
# built on libstdc++, so that is linked as well (the two libraries' names do not clash).
fuzz_build() {
    cmake -S "$src" -B "$fuzz_dir/lib" -DCMAKE_CXX_COMPILER="$fuzz_cxx" \
        -DCMAKE_BUILD_TYPE=Debug -DVANTOREL_TESTS=OFF -DVANTOREL_BENCH=OFF \
        "-DCMAKE_CXX_FLAGS=$fuzz_flags -fsanitize=fuzzer-no-link,address,undefined" \
        "-DCMAKE_EXE_LINKER_FLAGS=-stdlib=libc++ -fsanitize=address,undefined" >/dev/null &&
        cmake --build "$fuzz_dir/lib" -j"$jobs" --target vantorel_core >"$fuzz_dir/build.log" 2>&1 ||
        { tail -n 40 "$fuzz_dir/build.log"; return 1; }
    local t
    for t in "$src"/tests/fuzz/*_fuzz.cpp; do
        $fuzz_cxx $fuzz_flags -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
            -I"$src" "$t" "$src/tests/support/tempdir.cpp" "$src/tests/support/scriptbackend.cpp" \
            "$fuzz_dir/lib/libvantorel_core.a" $(pkg-config --libs uchardet pugixml) \
            -ldl -lpthread "$(g++ -print-file-name=libstdc++.so)" -o "$fuzz_dir/$(basename "$t" .cpp)" >>"$fuzz_dir/build.log" 2>&1 ||
            { tail -n 40 "$fuzz_dir/build.log"; return 1; }
    done
}

# One target for its time: new inputs go to a work corpus, the seeds are only read; a crash
# leaves its input in build-fuzz/artifacts.
fuzz_run() {
    local name=$1 seeds=$src/tests/fuzz/corpus/$1 work=$fuzz_dir/corpus/$1
    mkdir -p "$work" "$fuzz_dir/artifacts" "$seeds"
    rm -rf "$fuzz_dir/tmp" && mkdir -p "$fuzz_dir/tmp"  # the targets' temporary trees
    TMPDIR="$fuzz_dir/tmp" ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="print_stacktrace=1" \
        "$fuzz_dir/${name}_fuzz" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$fuzz_dir/artifacts/$name-" "$work" "$seeds" \
        >"$fuzz_dir/$name.log" 2>&1
    local status=$?
    grep -E 'stat::number_of_executed_units|ERROR|expectation failed|SUMMARY|Test unit written' \
        "$fuzz_dir/$name.log" | head -n 20
    [[ $status -eq 0 ]] || tail -n 60 "$fuzz_dir/$name.log"
    return $status
}

if wants fuzz; then
    mkdir -p "$fuzz_dir"
    if check "fuzz targets build" fuzz_build; then
        for t in "$src"/tests/fuzz/*_fuzz.cpp; do
            name=$(basename "$t" _fuzz.cpp)
            check "fuzz $name for ${fuzz_seconds}s" fuzz_run "$name"
        done
    fi
fi

# --- Soak -------------------------------------------------------------------------------------

soak_run() {
    rm -rf "$asan_reports" && mkdir -p "$asan_reports"
    VANTOREL_SOAK_KEYS=${VANTOREL_SOAK_KEYS:-1000000} \
        "$asan_dir/vantorel_tests" --gtest_filter='Soak.*' --gtest_brief=1 || return 1
    no_reports
}

if wants soak; then
    check "random-key soak" soak_run
fi

# --- A fresh machine's configure steps -----------------------------------------------------

fresh_dir=$out/build-fresh

# The README's build with the test and benchmark packages hidden: the configure step succeeds
# and leaves the tests out (the deb step builds and installs the README's build itself).
fresh_no_test_packages() {
    rm -rf "$fresh_dir" && mkdir -p "$fresh_dir"
    cmake -S "$src" -B "$fresh_dir/plain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
        >"$fresh_dir/plain.log" 2>&1 &&
        grep -q 'tests: no' "$fresh_dir/plain.log" && grep -q 'benchmarks: no' "$fresh_dir/plain.log" ||
        { tail -n 40 "$fresh_dir/plain.log"; return 1; }
}

# pkg-config's modules with cairo and pango left out, in $fresh_dir/pkgconfig.
hidden_pages_pc() {
    local pc=$fresh_dir/pkgconfig dir
    rm -rf "$pc" && mkdir -p "$pc"
    for dir in $(pkg-config --variable pc_path pkg-config | tr ':' ' '); do
        [[ -d $dir ]] && cp -n "$dir"/*.pc "$pc"/ 2>/dev/null
    done
    rm -f "$pc"/cairo*.pc "$pc"/pango*.pc
    echo "$pc"
}

# CUPS hidden, then cairo and pango hidden: each configure step stops and names its packages
# and its switch; with both switches one build succeeds, and its cups: destination and its
# page stock say what the build lacks.
fresh_without_cups_or_pages() {
    local log=$fresh_dir/nocups.log pc
    pc=$(hidden_pages_pc)
    if cmake -S "$src" -B "$fresh_dir/nocups" -DVANTOREL_TESTS=OFF -DVANTOREL_BENCH=OFF \
        -DCMAKE_DISABLE_FIND_PACKAGE_Cups=ON >"$log" 2>&1; then
        echo "configure succeeded without CUPS"
        return 1
    fi
    grep -q 'libcups2-dev' "$log" && grep -q 'VANTOREL_CUPS=OFF' "$log" || { cat "$log"; return 1; }
    rm -rf "$fresh_dir/nocups"
    if PKG_CONFIG_LIBDIR=$pc cmake -S "$src" -B "$fresh_dir/nocups" -DVANTOREL_TESTS=OFF \
        -DVANTOREL_BENCH=OFF >"$log" 2>&1; then
        echo "configure succeeded without cairo and pango"
        return 1
    fi
    grep -q 'libcairo2-dev' "$log" && grep -q 'VANTOREL_PAGES=OFF' "$log" || { cat "$log"; return 1; }
    rm -rf "$fresh_dir/nocups"
    PKG_CONFIG_LIBDIR=$pc cmake -S "$src" -B "$fresh_dir/nocups" -DVANTOREL_TESTS=OFF \
        -DVANTOREL_BENCH=OFF -DCMAKE_DISABLE_FIND_PACKAGE_Cups=ON -DVANTOREL_CUPS=OFF \
        -DVANTOREL_PAGES=OFF >"$log" 2>&1 &&
        grep -q 'CUPS queues: no' "$log" && grep -q 'pages (cairo, pango): no' "$log" &&
        cmake --build "$fresh_dir/nocups" -j"$jobs" --target vantorel >>"$log" 2>&1 ||
        { tail -n 40 "$log"; return 1; }
    # A cups: destination of that build is a printer that is not ready, and says why.
    local label=$fresh_dir/nocups/A.LBL said
    printf '\001A%039d' 0 | tr 0 '\000' >"$label" && printf '%0123d' 0 | tr 0 '\000' >>"$label"
    said=$(VANTOREL_SETTINGS= VANTOREL_LPT1=cups:labels "$fresh_dir/nocups/vantorel" print --wait 0 "$label" 2>&1)
    [[ $? -eq 3 ]] && grep -q 'this build has no CUPS support' <<<"$said" || { echo "$said"; return 1; }
    # Sheet and roll stock says the build has no page support.
    said=$(VANTOREL_SETTINGS= "$fresh_dir/nocups/vantorel" print --stock roll:89x28 \
        -o "$fresh_dir/nocups/x.pdf" "$label" 2>&1)
    [[ $? -ne 0 ]] && grep -q 'no page support' <<<"$said" || { echo "$said"; return 1; }
}

if wants fresh; then
    check "configure without the test packages" fresh_no_test_packages
    check "configure without CUPS, and without cairo and pango: errors, then OFF builds" \
        fresh_without_cups_or_pages
fi

# --- Debian package ---------------------------------------------------------------------------

deb_dir=$out/build-deb
deb_session=vantorel-ci-extra-$$
# dpkg-buildpackage builds inside the tree and puts the packages beside it: each build gets a
# copy of the repository's files (as a fresh clone has them, with any uncommitted change), in
# folders of different names, so that the two builds also show that the path does not matter.
deb_one=$deb_dir/one
deb_two=$deb_dir/second

deb_package() {  # deb_package DIR: the package built from a copy of the tree in DIR
    local dir=$1 tree
    tree=$dir/vantorel-$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version) || return 1
    mkdir -p "$tree" && (cd "$src" && git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' f; do [[ -e $f ]] && printf '%s\0' "$f"; done |
        xargs -0 cp -a --parents -t "$tree") || return 1
    (cd "$tree" && DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -us -uc -b) \
        >"$dir/build.log" 2>&1 || { tail -n 40 "$dir/build.log"; return 1; }
    ls "$dir"/vantorel_*.deb "$dir"/vantorel-dbgsym_*.deb "$dir"/vantorel_*.changes
}

deb_build() {
    rm -rf "$deb_dir" && mkdir -p "$deb_dir" && deb_package "$deb_one"
}

# A second build of the same files gives the same package, byte for byte.
deb_reproducible() {
    deb_package "$deb_two" >/dev/null || return 1
    local a b
    a=$(ls "$deb_one"/vantorel_*.deb) && b=$(ls "$deb_two"/vantorel_*.deb) || return 1
    cmp "$a" "$b" && return 0
    diff <(dpkg-deb --contents "$a") <(dpkg-deb --contents "$b") | head -n 20
    return 1
}

deb_lintian() {
    lintian --fail-on error,warning --display-info "$deb_one"/vantorel_*.changes
}

# What the build leaves in the tree is all in .gitignore, so a build in a clone leaves it clean.
deb_tree_clean() {
    local tree left
    tree=$(ls -d "$deb_one"/vantorel-*/) || return 1
    left=$(cd "$tree" && find . -type f -printf '%P\n' | sort |
        comm -23 - <(git -C "$src" ls-files --cached --others --exclude-standard | sort) |
        git -C "$src" check-ignore --no-index --non-matching --verbose --stdin | sed -n 's/^::\t//p')
    [[ -z $left ]] || { echo "not ignored: $left"; return 1; }
}

# The program prints a label on a roll as a PDF: its page renderer module is found and loaded.
page_prints() {  # page_prints PROGRAM
    local work said
    work=$(mktemp -d)
    printf '\001A%039d' 0 | tr 0 '\000' >"$work/A.LBL" && printf '%0123d' 0 | tr 0 '\000' >>"$work/A.LBL"
    said=$(cd "$work" && VANTOREL_SETTINGS= "$1" print --stock roll:89x28 -o x.pdf A.LBL 2>&1)
    [[ $(head -c 5 "$work/x.pdf" 2>/dev/null) == %PDF- ]] || { echo "no page printed: $said"; rm -rf "$work"; return 1; }
    rm -rf "$work"
}

# The README's build of the program and its documents, then cmake --install under a prefix of
# our own, puts the program, manual, man page and completion in place.
prefix_install() {
    local build=$deb_dir/readme prefix=$deb_dir/prefix
    cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release >"$build.log" 2>&1 &&
        cmake --build "$build" -j"$jobs" --target vantorel vantorel_docs >>"$build.log" 2>&1 &&
        cmake --install "$build" --prefix "$prefix" >>"$build.log" 2>&1 ||
        { tail -n 40 "$build.log"; return 1; }
    local f ok=0
    for f in bin/vantorel share/man/man1/vantorel.1.gz share/vantorel/VANTOR.DOC \
        share/doc/vantorel/copyright share/doc/vantorel/changelog.gz \
        share/bash-completion/completions/vantorel lib/vantorel/vantorel-pages.so; do
        [[ -f $prefix/$f ]] || { echo "missing $f"; ok=1; }
    done
    [[ $ok -eq 0 ]] && page_prints "$prefix/bin/vantorel"
}

# The package's control data and documents, as a packager would check them; the man page is
# dated by the changelog's top entry.
deb_contents() {
    local deb info files
    deb=$(ls "$deb_one"/vantorel_*.deb) || return 1
    info=$(dpkg-deb --info "$deb") || return 1
    files=$(dpkg-deb --contents "$deb") || return 1
    local ok=0
    grep -q '^ Recommends: libcups2$' <<<"$info" || { echo "libcups2 not recommended"; ok=1; }
    grep -q '^ Depends: .*fonts-dejavu-core' <<<"$info" || { echo "fonts not a dependency"; ok=1; }
    grep -q '^ Depends: .*libc6' <<<"$info" || { echo "no computed dependencies"; ok=1; }
    grep -q '^ Suggests: glabels-data$' <<<"$info" || { echo "glabels-data not suggested"; ok=1; }
    local f
    for f in ./usr/bin/vantorel ./usr/share/man/man1/vantorel.1.gz \
        ./usr/share/doc/vantorel/copyright ./usr/share/doc/vantorel/changelog.gz \
        ./usr/share/vantorel/VANTOR.DOC ./usr/share/bash-completion/completions/vantorel \
        "./usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/vantorel/vantorel-pages.so"; do
        grep -q " $f\$" <<<"$files" || { echo "missing $f"; ok=1; }
    done
    local date th
    date=$(date -u -d "$(dpkg-parsechangelog -l "$src/debian/changelog" -S Date)" +%F) &&
        th=$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/man/man1/vantorel.1.gz |
            gzip -dc | sed -n 1p) || return 1  # sed reads it all: no broken pipe for gzip
    [[ $th == ".TH VANTOREL 1 \"$date\" "* ]] || { echo "man page not dated $date: $th"; ok=1; }
    return $ok
}

deb_dir_x=$deb_dir/unpacked

# The program of the package is built with the hardening flags: stack protector, fortified
# calls, full relro with bind-now.
deb_hardened() {
    rm -rf "$deb_dir_x" && dpkg-deb -x "$deb_one"/vantorel_*.deb "$deb_dir_x" || return 1
    local bin=$deb_dir_x/usr/bin/vantorel dyn syms
    dyn=$(readelf -d "$bin") && syms=$(readelf --dyn-syms -W "$bin") || return 1
    grep -q 'BIND_NOW' <<<"$dyn" || grep -q 'FLAGS.*NOW' <<<"$dyn" || { echo "no bind-now"; return 1; }
    readelf -lW "$bin" | grep -q GNU_RELRO || { echo "no relro"; return 1; }
    grep -q '__stack_chk_fail' <<<"$syms" || { echo "no stack protector"; return 1; }
    grep -qE '__[a-z]+_chk' <<<"$syms" || { echo "no fortified calls"; return 1; }
}

man_reads() {
    local page
    page=$(MANWIDTH=80 man -l "$deb_dir_x/usr/share/man/man1/vantorel.1.gz" 2>/dev/null)
    grep -q 'VANTOREL_LPT1' <<<"$page" && grep -q 'EXIT STATUS' <<<"$page"
}

# The unpacked package's program in a private tmux server, started from an empty folder: past
# the title and the 1-up/2-up question to the main menu, the manual's first page (found in the
# package's data folder), then back to the main menu and 8 and Enter on "Yes" quit it with exit
# code 0.
unpacked_runs() {
    local work
    work=$(mktemp -d)
    local t="tmux -L $deb_session"
    $t -f /dev/null new-session -d -x 80 -y 25 -c "$work" \
        "env VANTOREL_LPT1=$work/lpt1.out $deb_dir_x/usr/bin/vantorel; echo \$? >$work/exit; sleep 30"
    local ok=1 screen="" i
    wait_for() {
        for i in $(seq 1 100); do
            screen=$($t capture-pane -p 2>/dev/null)
            grep -q "$1" <<<"$screen" && return 0
            sleep 0.1
        done
        echo "never showed \"$1\":"
        echo "$screen"
        return 1
    }
    wait_for 'Press Any Key' && $t send-keys ' ' &&
        wait_for '1-Up Labels' && $t send-keys Enter &&
        wait_for 'Main Menu' && $t send-keys 7 &&
        wait_for 'Read the documentation on the screen' && $t send-keys 2 &&
        wait_for 'Labels for continuous label stock' && wait_for 'Press a Key to Continue' &&
        $t send-keys -l 88 &&  # the first goes on from the page, the second is the main menu's
        wait_for 'Are you sure you want to quit' && $t send-keys Enter && ok=0
    for i in $(seq 1 50); do [[ -s $work/exit ]] && break; sleep 0.1; done
    local code
    code=$(cat "$work/exit" 2>/dev/null)
    $t kill-server 2>/dev/null
    rm -rf "$work"
    [[ $ok -eq 0 && $code == 0 ]] || { echo "exit code: '${code}'"; return 1; }
}

if wants deb; then
    if check "Debian package builds with its debug symbols" deb_build; then
        check "a second build gives the same package" deb_reproducible
        check "lintian: no error, no warning" deb_lintian
        check "the build leaves only ignored files in the tree" deb_tree_clean
        check "package control data and documents" deb_contents
        if check "unpacked program is hardened" deb_hardened; then
            check "man page reads" man_reads
            check "unpacked program shows its manual from an empty folder" unpacked_runs
            check "unpacked program prints a page with its renderer module" \
                page_prints "$deb_dir_x/usr/bin/vantorel"
        fi
    fi
    check "the README's build installs under a prefix" prefix_install
fi

finish
