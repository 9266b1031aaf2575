#!/usr/bin/env bash
# Builds the game, installs it with its data folder into the user's data folder
# ($XDG_DATA_HOME/glimmerons, ~/.local/share/glimmerons by default) and runs it there: what
# the user makes (settings, playlists, installed packs, renames) lives outside the build tree,
# and a new build replaces only the program and the default data the user did not change.
# Without $DISPLAY it runs on a private Xvfb with a compositor and a tray, and writes
# screenshots to screenshots/ while it runs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
# The configuration of tools/run-tests.sh: the test command then compiles only what the game
# does not use (the tests and the tools).
source tools/build-config.sh
cmake -S . -B build "${build_config[@]}"
cmake --build build -j"$(nproc)" --target Glimmerons
home="${XDG_DATA_HOME:-$HOME/.local/share}/glimmerons"
bash tools/install-game.sh build/bin "$home"
echo "Installed in $home"

if [ -n "${DISPLAY:-}" ]; then
  exec "$home/glimmerons" "$@"
fi

fd=$(mktemp)
Xvfb -displayfd 9 -screen 0 1280x1024x24 +extension Composite 9>"$fd" 2>/dev/null &
xvfb=$!
trap 'kill $game $compositor $tray $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -s "$fd" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$fd")"
rm -f "$fd"
export NO_AT_BRIDGE=1
xcompmgr >/dev/null 2>&1 & compositor=$!
trayer --edge top --align right --widthtype request --height 32 >/dev/null 2>&1 & tray=$!
mkdir -p screenshots
"$home/glimmerons" "$@" & game=$!

# Nobody sits at this screen: choose the character of row GLIM_CHARACTER_ROW (0: Pip, 1:
# Bramble, 2: Nova) on the select screen once it has faded in.
choose_character() {
  local list button
  list=$(timeout 30 xdotool search --sync --onlyvisible --class GDI_20017 2>/dev/null | head -n1)
  button=$(timeout 5 xdotool search --sync --onlyvisible --class GDI_20018 2>/dev/null | head -n1)
  [ -n "$list" ] && [ -n "$button" ] || return 0
  sleep 5  # the intro plays first, then the screen fades in
  eval "$(xdotool getwindowgeometry --shell "$list")"
  xdotool mousemove $((X + 20)) $((Y + 8 + 16 * ${GLIM_CHARACTER_ROW:-0})) click 1
  eval "$(xdotool getwindowgeometry --shell "$button")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
}
if [ $# -eq 0 ]; then choose_character; fi
seconds=${GLIM_RUN_SECONDS:-20}
for i in $(seq 1 "$seconds"); do
  sleep 1
  kill -0 $game 2>/dev/null || break
  if [ $((i % 5)) -eq 0 ]; then
    import -window root "screenshots/screen-$(printf %03d "$i").png" 2>/dev/null || true
  fi
done
echo "Screenshots are in $(pwd)/screenshots/"
