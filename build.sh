#!/usr/bin/env bash
# Quorrel's one entry point for a developer or a new user.
#   ./build.sh run          install what is missing, build a Release, start quorrel
#   ./build.sh test         install what is missing, build a Release, run every test
#   ./build.sh sanitize     the test suite under AddressSanitizer and UndefinedBehaviorSanitizer
#   ./build.sh fuzz [SECS]  build the libFuzzer targets and run each for SECS s (default 60)
#   ./build.sh bench        build and run the benchmarks
#   ./build.sh windows      cross-build the Qt-free programs for Windows and test them under Wine
set -euo pipefail
cd "$(dirname "$0")"

# install_missing [LIST...]: the packages of tools/debian-packages.txt and of each LIST file.
install_missing() {
  local missing=() pkg
  while read -r pkg; do
    [[ -z "$pkg" || "$pkg" == \#* ]] && continue
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done < <(cat tools/debian-packages.txt "$@")
  [[ ${#missing[@]} -eq 0 ]] && return 0
  local sudo=()
  [[ $(id -u) -ne 0 ]] && sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# build DIR [cmake options...]
build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
  cmake --build "$dir"
}

jobs=$(nproc 2>/dev/null || echo 2)

# The Windows leg. Everything lives under build/: the cross-built GoogleTest, the programs and
# tests, the Wine prefix the tests run in, and the folders of the Linux/Windows comparison.
win_build=build/windows
win_deps=build/windows-deps
win_toolchain=$PWD/cmake/mingw-w64-x86_64.cmake
win_prefix=$PWD/$win_build/wine
win_user=quorrel-ci  # Wine maps read-only files to Unix mode bits, which root would ignore

# Runs a command as the unprivileged user (root switches to $win_user) in the leg's Wine prefix.
as_wine_user() {
  local env=(env -i "PATH=/usr/local/bin:/usr/bin:/bin" "WINEPREFIX=$win_prefix"
             WINEDEBUG=-all "WINEDLLOVERRIDES=mscoree,mshtml=" "LANG=C.UTF-8")
  if [[ $(id -u) -eq 0 ]]; then
    setpriv --reuid="$win_user" --regid="$win_user" --init-groups \
      "${env[@]}" "HOME=$(getent passwd "$win_user" | cut -d: -f6)" "$@"
  else
    "${env[@]}" "HOME=$HOME" "$@"
  fi
}

# Wine's name for a file of the Unix file system: drive Z: is the root.
wine_path() {
  local unix
  unix=$(realpath "$1")
  echo "Z:${unix//\//\\}"
}

windows_prepare() {
  install_missing tools/debian-packages-windows.txt
  if [[ $(id -u) -eq 0 ]] && ! id "$win_user" >/dev/null 2>&1; then
    useradd --system --create-home --home-dir "/var/lib/$win_user" --shell /usr/sbin/nologin \
      "$win_user"
  fi
  if [[ ! -f $win_deps/prefix/lib/cmake/GTest/GTestConfig.cmake ]]; then
    cmake -S /usr/src/googletest -B "$win_deps/googletest" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$win_toolchain" -DCMAKE_INSTALL_PREFIX="$PWD/$win_deps/prefix" >/dev/null
    cmake --build "$win_deps/googletest"
    cmake --install "$win_deps/googletest" >/dev/null
  fi
  # nlohmann_json is headers alone: the Debian package serves the cross build through the prefix,
  # so that /usr/include itself never enters the cross compiler's search path.
  if [[ -d /usr/share/cmake/nlohmann_json && ! -e $win_deps/prefix/include/nlohmann ]]; then
    mkdir -p "$win_deps/prefix/include" "$win_deps/prefix/share/cmake"
    ln -s /usr/include/nlohmann "$win_deps/prefix/include/nlohmann"
    cp -r /usr/share/cmake/nlohmann_json "$win_deps/prefix/share/cmake/"
  fi
  build "$win_build" -DCMAKE_TOOLCHAIN_FILE="$win_toolchain" -DQUORREL_BUILD_UI=OFF \
    -DQUORREL_BUILD_BENCH=OFF -DGTest_DIR="$PWD/$win_deps/prefix/lib/cmake/GTest" \
    -Dnlohmann_json_DIR="$PWD/$win_deps/prefix/share/cmake/nlohmann_json" \
    -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST -DCMAKE_CROSSCOMPILING_EMULATOR=wine
  mkdir -p "$win_build/wine"
  if [[ $(id -u) -eq 0 ]]; then chown "$win_user:" "$win_build/wine"; fi
  if [[ ! -f $win_build/wine/system.reg ]]; then
    echo "Starting a Wine prefix in $win_build/wine"
    as_wine_user wineboot --init 2>/dev/null
  fi
}

# Every test program under Wine; false when any fails.
windows_tests() {
  local failed=() exe
  for exe in "$win_build"/tests/*/*_tests.exe; do
    echo "== $exe (under Wine)"
    as_wine_user timeout 900 wine "$(wine_path "$exe")" || failed+=("$exe")
  done
  [[ ${#failed[@]} -eq 0 ]] && return 0
  echo "Failed under Wine: ${failed[*]}" >&2
  return 1
}

# quorrel-convert of the Linux build and of the Windows build over the same traces: the samples,
# and traces named in three scripts given inside a folder and directly. The CSVs must be the same
# files, byte for byte, under the same names, and the logs the same text.
windows_compare() {
  local linux_convert=build/release/cli/quorrel-convert
  if [[ ! -f build/release/build.ninja ]]; then
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
  cmake --build build/release --target quorrel-convert
  local work=$win_build/compare side
  rm -rf "$work"
  for side in linux windows; do
    mkdir -p "$work/$side/samples" "$work/$side/scripts" "$work/$side/direct"
    cp samples/*.lpt samples/*.LPT "$work/$side/samples/"
    cp samples/run1.lpt "$work/$side/scripts/µ-run.lpt"
    cp samples/run2.LPT "$work/$side/scripts/Мера.LPT"
    cp samples/sweeps.lpt "$work/$side/scripts/测量.lpt"
    cp samples/run2.LPT "$work/$side/direct/Проба µ.lpt"
    cp samples/run1.lpt "$work/$side/direct/試料.lpt"
  done
  if [[ $(id -u) -eq 0 ]]; then chown -R "$win_user:" "$work/windows"; fi
  local args=(samples scripts "direct/Проба µ.lpt" "direct/試料.lpt")
  (cd "$work/linux" && "$OLDPWD/$linux_convert" "${args[@]}" >log.txt 2>&1) || true
  (cd "$work/windows" &&
    as_wine_user wine "$(wine_path "$OLDPWD/$win_build/cli/quorrel-convert.exe")" "${args[@]}" \
      >log.txt 2>&1) || true
  local expected name ok=1
  for name in samples/RUN1.csv samples/RUN2.csv samples/SWEEPS.csv scripts/µ-RUN.csv \
      scripts/Мера.csv scripts/测量.csv "direct/Проба µ.csv" direct/試料.csv; do
    for side in linux windows; do
      [[ -f $work/$side/$name ]] || { echo "$side: $name was not written" >&2; ok=0; }
    done
  done
  tr -d '\r' <"$work/windows/log.txt" >"$work/windows/log-lf.txt"
  rm "$work/windows/log.txt"
  mv "$work/linux/log.txt" "$work/linux/log-lf.txt"
  if ! diff -r "$work/linux" "$work/windows"; then
    echo "The Windows build's CSVs, names or log differ from the Linux build's" >&2
    ok=0
  fi
  # The sample traces, written again by make_samples.exe: the trace builder's files are the same
  # bytes as those in samples/.
  mkdir -p "$work/made"
  if [[ $(id -u) -eq 0 ]]; then chown "$win_user:" "$work/made"; fi
  as_wine_user wine "$(wine_path "$win_build/samples/make_samples.exe")" "$(wine_path "$work/made")"
  for name in run1.lpt run2.LPT sweeps.lpt not-a-trace.lpt; do
    cmp "samples/$name" "$work/made/$name" || ok=0
  done
  [[ $ok -eq 1 ]] || return 1
  echo "make_samples.exe under Wine wrote the traces of samples/ byte for byte."
  echo "quorrel-convert.exe under Wine wrote the same CSVs under the same names as on Linux:"
  (cd "$work/windows" && find . -name '*.csv' | sort)
}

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
  windows)
    windows_prepare
    status=0
    windows_tests || status=1
    windows_compare || status=1
    as_wine_user wineserver -k 2>/dev/null || true
    exit $status
    ;;
  *)
    sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
    ;;
esac
