#!/usr/bin/env bash
# Quorrel's one entry point for a developer or a new user.
#   ./build.sh run          install what is missing, build a Release, start quorrel
#   ./build.sh test         install what is missing, build a Release, run every test
#   ./build.sh sanitize     the test suite under AddressSanitizer and UndefinedBehaviorSanitizer
#   ./build.sh fuzz [SECS]  build the libFuzzer targets and run each for SECS s (default 60)
#   ./build.sh bench        build and run the benchmarks
#   ./build.sh package      build a Release and its Debian package (build/release/quorrel_*.deb)
#   ./build.sh windows      cross-build the Qt-free programs for Windows, test them under Wine, and
#                           make quorrel-setup.exe and a zip (build/windows)
set -euo pipefail
cd "$(dirname "$0")"

source tools/build-common.sh

jobs=$(nproc 2>/dev/null || echo 2)

case "${1:-}" in
  run)
    install_missing
    build build/release
    if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
      echo "quorrel is a window and no display is reachable here (DISPLAY and WAYLAND_DISPLAY are unset)."
      echo "Convert from the terminal instead:  build/release/cli/quorrel-convert samples"
      exit 1
    fi
    exec build/release/ui/quorrel
    ;;
  test)
    install_missing
    build build/release
    QT_QPA_PLATFORM=offscreen ctest --test-dir build/release --output-on-failure -j "$jobs"
    ;;
  sanitize)
    install_missing
    build build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORREL_SANITIZE=ON -DQUORREL_BUILD_BENCH=OFF
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 QT_QPA_PLATFORM=offscreen \
      ctest --test-dir build/sanitize --output-on-failure -j "$jobs"
    ;;
  fuzz)
    install_missing
    CC=clang CXX=clang++ build build/fuzz -DQUORREL_BUILD_FUZZ=ON -DQUORREL_BUILD_UI=OFF \
      -DQUORREL_BUILD_TESTS=OFF -DQUORREL_BUILD_BENCH=OFF
    # Every target that fuzz/CMakeLists.txt registers, each for SECS seconds.
    while read -r target corpus; do
      echo "== $target"
      "build/fuzz/fuzz/$target" -max_total_time="${2:-60}" -rss_limit_mb=512 \
        "build/fuzz/fuzz/$corpus" </dev/null
    done <build/fuzz/fuzz/targets.txt
    ;;
  bench)
    install_missing
    build build/release
    for b in build/release/bench/bench_*; do [[ -x "$b" ]] && "$b"; done
    ;;
  package)
    install_missing
    build build/release
    (cd build/release && cpack -G DEB)
    ;;
  windows)
    exec tools/windows-leg.sh
    ;;
  *)
    sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
    ;;
esac
