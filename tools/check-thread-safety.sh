#!/usr/bin/env bash
# Runs clang's thread-safety analysis (ThreadSafety.h) over the sources of a configured build:
# every file of its compile_commands.json, or only those whose path contains one of the given
# words. Fails when a file has a finding.
#   tools/check-thread-safety.sh [-B build-dir] [word...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=build
if [[ "${1:-}" == "-B" ]]; then
    build="$2"
    shift 2
fi
jobs="${GLIM_CHECK_JOBS:-3}"
python3 - "$build/compile_commands.json" "$PWD" "$@" <<'PY' | xargs -0 -r -n1 -P"$jobs" bash -c
import json, shlex, sys
entries, root, words = sys.argv[1], sys.argv[2] + "/", sys.argv[3:]
for entry in json.load(open(entries)):
    path = entry["file"]
    if not path.startswith(root) or "/build" in path[len(root) - 1:]:
        continue
    if words and not any(word in path for word in words):
        continue
    args = shlex.split(entry["command"])
    kept, skip = [], False
    for arg in args[1:]:
        if skip:
            skip = False
        elif arg == "-o":
            skip = True
        elif not (arg.startswith("-W") or arg.startswith("-O") or arg in ("-g", "-c")):
            kept.append(arg)
    command = ["clang++", "-fsyntax-only", "-Wthread-safety", "-Werror"] + kept
    sys.stdout.write("cd %s && %s" % (shlex.quote(entry["directory"]), shlex.join(command)) + "\0")
PY
