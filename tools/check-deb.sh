#!/usr/bin/env bash
# Installs the Debian package that `./build.sh package` made with apt-get, runs its programs from
# /usr/bin on the samples, and removes it again: the package's files and its dependencies on
# Debian's own packages hold on this machine. Changes the system, so it needs root (or sudo);
# .ci/run runs it.
#   tools/check-deb.sh [build/release/quorrel_VERSION_ARCH.deb]
set -euo pipefail
cd "$(dirname "$0")/.."

deb=${1:-$(ls build/release/quorrel_*.deb | tail -n 1)}
sudo=()
[[ $(id -u) -ne 0 ]] && sudo=(sudo)
apt_get() { "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -y -qq "$@" >/dev/null; }

files=(/usr/bin/quorrel /usr/bin/quorrel-convert /usr/bin/quorrel-figures /usr/bin/quorrel-view
  /usr/share/applications/quorrel.desktop /usr/share/applications/quorrel-view.desktop
  /usr/share/mime/packages/quorrel-trace.xml /usr/share/icons/hicolor/48x48/apps/quorrel.png
  /usr/share/icons/hicolor/scalable/apps/quorrel.svg /usr/share/doc/quorrel/copyright)
ok=1
fail() { echo "$*" >&2; ok=0; }

deb=$(realpath "$deb")
echo "== apt-get install $deb"
apt_get install "$deb"
for f in "${files[@]}"; do [[ -f $f ]] || fail "$f was not installed"; done
# dpkg's trigger runs update-mime-database, which writes the type out on its own.
if command -v update-mime-database >/dev/null && [[ ! -f /usr/share/mime/application/x-quorrel-trace.xml ]]; then
  fail "The MIME database does not know application/x-quorrel-trace"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp samples/run1.lpt samples/run2.LPT samples/sweeps.lpt "$work/"
(cd "$work" && /usr/bin/quorrel-convert --help >/dev/null) || fail "quorrel-convert --help failed"
/usr/bin/quorrel-convert "$work" >"$work/log.txt" || fail "quorrel-convert failed:" "$(cat "$work/log.txt")"
for name in RUN1 RUN2 SWEEPS; do [[ -s $work/$name.csv ]] || fail "quorrel-convert wrote no $name.csv"; done
/usr/bin/quorrel-figures --spot 10k "$work/run1.lpt" || fail "quorrel-figures failed"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work
/usr/bin/quorrel-view --export "$work/run1.png" "$work/run1.lpt" || fail "quorrel-view --export failed"
[[ -s $work/run1.png ]] || fail "quorrel-view wrote no run1.png"
# The window runs until it is closed: alive after two seconds is enough here.
status=0
timeout 2 /usr/bin/quorrel || status=$?
[[ $status -eq 124 ]] || fail "quorrel ended with status $status before it was closed"

echo "== apt-get remove quorrel"
apt_get remove quorrel
for f in "${files[@]}"; do [[ ! -e $f ]] || fail "$f is left after the removal"; done
[[ ! -e /usr/share/mime/application/x-quorrel-trace.xml ]] || fail "The MIME type is left after the removal"

[[ $ok -eq 1 ]] || exit 1
echo "$deb installed, its four programs ran from /usr/bin, and apt-get remove took it all away."
