# The helpers that build.sh and the scripts of its legs share; sourced from the repository's root.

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

# build DIR [cmake options...]: warnings are errors where QUORREL_WERROR=ON is in the environment.
build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORREL_WERROR="${QUORREL_WERROR:-OFF}" \
    "$@" >/dev/null
  cmake --build "$dir"
}
