#!/usr/bin/env bash
# The Windows leg of build.sh (`./build.sh windows`): cross-builds the Qt-free programs and their
# tests for 64-bit Windows, runs the tests under Wine, compares the Windows quorrel-convert's CSVs
# with the Linux build's, makes quorrel-setup.exe and the zip beside it, and installs, runs and
# uninstalls the setup under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/build-common.sh

# Everything lives under build/: the cross-built GoogleTest, the programs, tests and packages, the
# Wine prefix they run in, and the folders of the Linux/Windows comparisons.
win_build=build/windows
win_deps=build/windows-deps
win_toolchain=$PWD/cmake/mingw-w64-x86_64.cmake
win_prefix=$PWD/$win_build/wine
win_user=quorrel-ci  # Wine maps read-only files to Unix mode bits, which root would ignore

# Runs a command as the unprivileged user (root switches to $win_user) in the leg's Wine prefix.
as_wine_user() {
  local env=(env -i "PATH=/usr/local/bin:/usr/bin:/bin" "WINEPREFIX=$win_prefix"
             WINEDEBUG=-all "WINEDLLOVERRIDES=mscoree,mshtml=;winemenubuilder.exe=d" "LANG=C.UTF-8")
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
  # The window's tests make windows with no X server: Wine's null display driver serves when X
  # cannot be reached. The display driver is chosen when the Wine server starts, so a changed
  # choice takes a new one.
  if ! as_wine_user wine reg query 'HKCU\Software\Wine\Drivers' /v Graphics 2>/dev/null |
      grep -q 'x11,null'; then
    as_wine_user wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d x11,null /f >/dev/null
    as_wine_user wineserver -k 2>/dev/null || true
  fi
  # The dialogs' font, "MS Sans Serif", is Wine's own bitmap font, which Debian keeps outside the
  # prefix (fonts-wine); without it the dialogs are laid out in a wider substitute.
  ln -sf /usr/share/wine/fonts/* "$win_prefix/drive_c/windows/Fonts/"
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

# windows_compare EXE WORK: quorrel-convert of the Linux build and EXE (a Windows path) under Wine
# over the same traces: the samples, and traces named in three scripts given inside a folder and
# directly. The CSVs must be the same files, byte for byte, under the same names, and the logs the
# same text. The folders stay in $win_build/WORK.
windows_compare() {
  local exe=$1 work=$win_build/$2 side
  local linux_convert=build/release/cli/quorrel-convert
  if [[ ! -f build/release/build.ninja ]]; then
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DQUORREL_WERROR="${QUORREL_WERROR:-OFF}" >/dev/null
  fi
  cmake --build build/release --target quorrel-convert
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
  (cd "$work/windows" && as_wine_user wine "$exe" "${args[@]}" >log.txt 2>&1) || true
  local name ok=1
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
    echo "$exe: its CSVs, names or log differ from the Linux build's" >&2
    ok=0
  fi
  [[ $ok -eq 1 ]] || return 1
  echo "$exe under Wine wrote the same CSVs under the same names as on Linux:"
  (cd "$work/windows" && find . -name '*.csv' | sort)
}

# The sample traces, written again by make_samples.exe: the trace builder's files are the same
# bytes as those in samples/.
windows_samples() {
  local made=$win_build/compare-made name ok=1
  rm -rf "$made"
  mkdir -p "$made"
  if [[ $(id -u) -eq 0 ]]; then chown "$win_user:" "$made"; fi
  as_wine_user wine "$(wine_path "$win_build/samples/make_samples.exe")" "$(wine_path "$made")"
  for name in run1.lpt run2.LPT sweeps.lpt not-a-trace.lpt; do
    cmp "samples/$name" "$made/$name" || ok=0
  done
  [[ $ok -eq 1 ]] || return 1
  echo "make_samples.exe under Wine wrote the traces of samples/ byte for byte."
}

# quorrel-setup.exe and the zip beside it (cmake/WindowsSetup.cmake lists their files).
windows_packages() {
  cmake --build "$win_build" --target windows-packages
}

# The registry key of the installer's uninstaller; `reg query` fails when it is absent.
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorrel'

# quorrel-setup.exe installed silently under Wine: the files, the Start-menu entry and the
# uninstaller's registry key are there, the installed quorrel-convert.exe converts as the Linux
# build does, and the silent uninstall leaves neither the folder, the entry nor the key behind.
windows_install() {
  local folder="$win_prefix/drive_c/Program Files/Quorrel"
  local menu="$win_prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quorrel"
  local stage version name ok=1
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$win_build/CMakeCache.txt")
  stage=$win_build/package/quorrel-$version-windows-x64
  if [[ -e $folder || -e $menu ]]; then
    echo "Quorrel is installed in the Wine prefix already; uninstalling it first"
    as_wine_user wine "C:\\Program Files\\Quorrel\\uninstall.exe" /S || true
    as_wine_user wineserver -w
  fi
  echo "== quorrel-setup.exe /S (under Wine)"
  as_wine_user wine "$(wine_path "$win_build/quorrel-setup.exe")" /S || ok=0
  as_wine_user wineserver -w
  while read -r name; do
    cmp "$stage/$name" "$folder/$name" || { echo "$name was not installed as packed" >&2; ok=0; }
  done <"$win_build/package/files.txt"
  [[ -f $folder/uninstall.exe ]] || { echo "No uninstall.exe was installed" >&2; ok=0; }
  # The Start-menu entry opens the window when the packages carry it, the README otherwise.
  local entry="Quorrel README.lnk"
  if grep -qx quorrel.exe "$win_build/package/files.txt"; then entry=Quorrel.lnk; fi
  [[ -f $menu/$entry ]] || { echo "The Start-menu entry $entry was not made" >&2; ok=0; }
  if ! as_wine_user wine reg query "$uninstall_key" /v DisplayVersion | grep -qF "$version"; then
    echo "The uninstaller's registry key with DisplayVersion $version is missing" >&2
    ok=0
  fi
  windows_compare "C:\\Program Files\\Quorrel\\quorrel-convert.exe" compare-installed || ok=0

  echo "== uninstall.exe /S (under Wine)"
  # The uninstaller runs a copy of itself from the temporary folder and returns at once:
  # wineserver -w waits for that copy.
  as_wine_user wine "C:\\Program Files\\Quorrel\\uninstall.exe" /S || ok=0
  as_wine_user wineserver -w
  if [[ -e $folder ]]; then
    echo "The uninstaller left $folder behind:" >&2
    ls -la "$folder" >&2
    ok=0
  fi
  [[ ! -e $menu ]] || { echo "The uninstaller left the Start-menu folder behind" >&2; ok=0; }
  if as_wine_user wine reg query "$uninstall_key" >/dev/null 2>&1; then
    echo "The uninstaller left its registry key behind" >&2
    ok=0
  fi
  [[ $ok -eq 1 ]] || return 1
  echo "quorrel-setup.exe installed, ran and uninstalled silently under Wine, leaving nothing behind."
}

windows_prepare
status=0
windows_tests || status=1
windows_compare "$(wine_path "$win_build/cli/quorrel-convert.exe")" compare || status=1
windows_samples || status=1
if windows_packages; then
  windows_install || status=1
else
  status=1
fi
as_wine_user wineserver -k 2>/dev/null || true
exit $status
