#!/usr/bin/env bash
# The checks that CI runs after the main test run:
#   asan  the whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer
#   fuzz  each fuzz target of tests/fuzz for a short, fixed time from its seed corpus
#   soak  the random-key soak with a million keys (in the sanitizer build)
#   deb   the Debian package built, installed, its man page read, the installed program
#         started and quit in tmux, and the package removed again (needs root)
# With no arguments all four run, in that order. The last line counts the checks passed and
# failed; the exit code is non-zero when any failed.
#
#   FUZZ_SECONDS        time for each fuzz target (default 25)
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
[[ ${#steps[@]} -eq 0 ]] && steps=(asan fuzz soak deb)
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
needs fuzz clang++-14 clang-14 /usr/lib/llvm-14/include/c++/v1/vector libc++-14-dev \
    /usr/lib/llvm-14/lib/libc++abi.so libc++abi-14-dev \
    '/usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a' libclang-rt-14-dev
needs deb cpack cmake dpkg-shlibdeps dpkg-dev file file man man-db tmux tmux
if [[ $missing -ne 0 ]]; then
    failed=$((failed + 1))
    finish
fi

# --- Sanitizers -------------------------------------------------------------------------------

asan_dir=$out/build-asan
asan_reports=$asan_dir/sanitizer-reports
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:log_path=$asan_reports/asan"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$asan_reports/ubsan"

asan_build() {
    local flags="-O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined"
    flags+=" -fno-sanitize-recover=all -D_GLIBCXX_ASSERTIONS"
    mkdir -p "$asan_dir"
    cmake -S "$src" -B "$asan_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTOREL_BENCH=OFF \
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
fuzz_seconds=${FUZZ_SECONDS:-25}
fuzz_cxx=clang++-14
fuzz_flags="-std=c++20 -stdlib=libc++ -O1 -g -fno-omit-frame-pointer -D_LIBCPP_DEBUG=0"

# The program's library once with coverage and sanitizers (libc++: clang 14 cannot compile
# libstdc++ 12's <ranges>), then one binary per target. Debian's libFuzzer runtime is itself
# built on libstdc++, so that is linked as well (the two libraries' names do not clash).
fuzz_build() {
    cmake -S "$src" -B "$fuzz_dir/lib" -DCMAKE_CXX_COMPILER="$fuzz_cxx" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTOREL_TESTS=OFF -DVANTOREL_BENCH=OFF \
        "-DCMAKE_CXX_FLAGS=$fuzz_flags -fsanitize=fuzzer-no-link,address,undefined" \
        "-DCMAKE_EXE_LINKER_FLAGS=-stdlib=libc++ -fsanitize=address,undefined" >/dev/null &&
        cmake --build "$fuzz_dir/lib" -j"$jobs" --target vantorel_core >"$fuzz_dir/build.log" 2>&1 ||
        { tail -n 40 "$fuzz_dir/build.log"; return 1; }
    local t
    for t in "$src"/tests/fuzz/*_fuzz.cpp; do
        $fuzz_cxx $fuzz_flags -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
            -I"$src" "$t" "$src/tests/support/tempdir.cpp" "$fuzz_dir/lib/libvantorel_core.a" \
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

# --- Debian package ---------------------------------------------------------------------------

deb_dir=$out/build-deb
deb_session=vantorel-ci-extra-$$

deb_build() {
    rm -rf "$deb_dir" && mkdir -p "$deb_dir"
    cmake -S "$src" -B "$deb_dir" -DCMAKE_BUILD_TYPE=Release -DVANTOREL_TESTS=OFF \
        -DVANTOREL_BENCH=OFF >/dev/null && cmake --build "$deb_dir" -j"$jobs" >"$deb_dir/build.log" 2>&1 &&
        (cd "$deb_dir" && cpack -G DEB >>"$deb_dir/build.log" 2>&1) ||
        { tail -n 40 "$deb_dir/build.log"; return 1; }
    ls "$deb_dir"/vantorel_*.deb && dpkg-deb --info "$deb_dir"/vantorel_*.deb | grep -E 'Depends|Maintainer'
}

# cmake --install under a prefix of our own puts the program, manual and man page in place.
prefix_install() {
    local prefix=$deb_dir/prefix
    cmake --install "$deb_dir" --prefix "$prefix" >/dev/null || return 1
    [[ -x $prefix/bin/vantorel && -f $prefix/share/man/man1/vantorel.1 ]] || return 1
    [[ ! -f $src/VANTOR.DOC || -f $prefix/share/doc/vantorel/VANTOR.DOC ]]
}

deb_install() {
    [[ $(id -u) -eq 0 ]] || { echo "installing the package needs root"; return 1; }
    # Some images exclude man pages from packages; this one's must be installed.
    dpkg --path-include='/usr/share/man/man1/vantorel.1*' -i "$deb_dir"/vantorel_*.deb || return 1
    dpkg -L vantorel | grep -E '^/usr/(bin/vantorel|share/man/man1/vantorel\.1)'
}

man_reads() {
    local page
    page=$(MANPAGER=cat MANWIDTH=80 man vantorel 2>/dev/null || MANWIDTH=80 man -l /usr/share/man/man1/vantorel.1 2>/dev/null)
    grep -q 'VANTOREL_LPT1' <<<"$page" && grep -q 'EXIT STATUS' <<<"$page"
}

# The installed program in a private tmux server, started beside a copy of the installed manual:
# past the title and the 1-up/2-up question to the main menu, the manual's first page on the
# screen, then back to the main menu and 8 and Enter on "Yes" quit it with exit code 0.
installed_runs() {
    local work
    work=$(mktemp -d)
    cp /usr/share/doc/vantorel/VANTOR.DOC "$work/" || { rm -rf "$work"; return 1; }
    local t="tmux -L $deb_session"
    $t -f /dev/null new-session -d -x 80 -y 25 -c "$work" \
        "env VANTOREL_LPT1=$work/lpt1.out /usr/bin/vantorel; echo \$? >$work/exit; sleep 30"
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

deb_remove() {
    dpkg -r vantorel >/dev/null && [[ ! -e /usr/bin/vantorel && ! -e /usr/share/man/man1/vantorel.1 ]]
}

if wants deb; then
    if check "Debian package builds" deb_build; then
        check "cmake --install under a prefix" prefix_install
        if check "package installs" deb_install; then
            check "man page reads" man_reads
            check "installed program starts and quits" installed_runs
            check "package removes" deb_remove
        fi
    fi
fi

finish
