#!/usr/bin/env bash
# Installs the built game from BIN (the build's bin/ folder) into DEST, the folder it runs
# from: the program, its library and helper programs always; of the data folder only what the
# user did not change. DEST/.shipped lists the data files of the last install with their
# checksums: a file whose checksum is still the one installed is replaced by the new build's,
# a changed one is the user's and stays, one the user deleted stays deleted, and files of the
# user's own (settings, catalogue, playlists, installed packs) are never touched.
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 BIN DEST" >&2
  exit 2
fi
bin=$(cd "$1" && pwd)
dest=$2
mkdir -p "$dest"
dest=$(cd "$dest" && pwd)

# Beside the target, then renamed: a program or file is replaced only once complete.
install_file() {
  local from=$1 to=$2
  mkdir -p "$(dirname "$to")"
  cp -p "$from" "$to.install-$$"
  mv -f "$to.install-$$" "$to"
}

for program in glimmerons libVnSDK.so glimmerons-crash-notice glimmerons-model-check; do
  [ -e "$bin/$program" ] && install_file "$bin/$program" "$dest/$program"
done

manifest="$dest/.shipped"
declare -A installed=()
if [ -f "$manifest" ]; then
  while IFS= read -r line; do
    installed["${line:66}"]=${line:0:64}
  done <"$manifest"
fi

new_manifest="$manifest.new-$$"
: >"$new_manifest"
while IFS= read -r -d '' file; do
  rel=${file#"$bin"/}
  sum=$(sha256sum <"$file" | cut -c1-64)
  target="$dest/$rel"
  if [ -e "$target" ]; then
    current=$(sha256sum <"$target" | cut -c1-64)
    if [ "$current" != "$sum" ] && [ "${installed[$rel]:-}" = "$current" ]; then
      install_file "$file" "$target"
    fi
  elif [ -z "${installed[$rel]+set}" ]; then
    install_file "$file" "$target"
  fi
  printf '%s  %s\n' "$sum" "$rel" >>"$new_manifest"
done < <(find "$bin/Glimmerons" "$bin/Sound" "$bin/Resources" -type f -print0 | sort -z)
mv -f "$new_manifest" "$manifest"
