#!/usr/bin/env bash
# The main job: installs what is needed, builds, starts the ondrel daemon on
# its default folders when none answers yet, makes a small sample ISO image,
# mounts it in the first virtual drive and lists the drives.
#
# The daemon keeps running afterwards. Stop it with:
#   kill "$(cat "$runtime/ondrel.pid")"      (runtime folder printed below)
# Its saved drives live in the state folder ($ONDREL_STATE_DIR, else
# $XDG_STATE_HOME/ondrel, else ~/.local/state/ondrel).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh release

bin=build/release
if [ -n "${ONDREL_RUNTIME_DIR:-}" ]; then runtime=$ONDREL_RUNTIME_DIR
elif [ -n "${XDG_RUNTIME_DIR:-}" ]; then runtime=$XDG_RUNTIME_DIR/ondrel
else runtime=/run/ondrel; fi
if [ -n "${ONDREL_STATE_DIR:-}" ]; then state=$ONDREL_STATE_DIR
elif [ -n "${XDG_STATE_HOME:-}" ]; then state=$XDG_STATE_HOME/ondrel
else state=$HOME/.local/state/ondrel; fi
mkdir -p "$runtime" "$state"

daemon_answers() { [ -S "$runtime/ondrel" ] && "$bin/tray/cli/corvadelctl" --runtime-dir "$runtime" list >/dev/null 2>&1; }

if daemon_answers; then
  echo "ondrel already runs (runtime folder $runtime)"
else
  "$bin/driver/host/ondrel" --runtime-dir "$runtime" --state-dir "$state" >>"$state/ondrel.log" 2>&1 &
  echo $! >"$runtime/ondrel.pid"
  for _ in $(seq 1 100); do daemon_answers && break; sleep 0.1; done
  daemon_answers || { echo "ondrel did not start; see $state/ondrel.log" >&2; exit 1; }
  echo "ondrel started (pid $(cat "$runtime/ondrel.pid"), runtime folder $runtime, state folder $state)"
fi

# A small sample disc made from this repository's README.
sample=$state/sample.iso
if [ ! -f "$sample" ]; then
  xorriso -as mkisofs -quiet -V CORVADEL_SAMPLE -o "$sample" README.md >/dev/null 2>&1
fi

ctl=("$bin/tray/cli/corvadelctl" --runtime-dir "$runtime")
first=$("${ctl[@]}" list | head -n 1 | cut -f 1)
if [ -z "$first" ]; then
  "${ctl[@]}" count 1
  first=$("${ctl[@]}" list | head -n 1 | cut -f 1)
fi
"${ctl[@]}" mount "$first" "$sample"
"${ctl[@]}" list
