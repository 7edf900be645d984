#!/usr/bin/env bash
# The main job: installs what is needed, builds, starts the ondrel daemon on
# its default folders when none answers yet, makes a small sample ISO image
# and mounts it in the first virtual drive (first run only), and lists the
# drives.
#
# The daemon keeps running afterwards. Stop it with:
#   kill "$(cat "$runtime/ondrel.pid")"      (runtime folder printed below)
# (the daemon writes that pid file itself and removes it when it ends).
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
# Both folders are the user's own (mode 0700): nobody else can plant a link
# where the log and the pid file are written, nor stand in for the daemon.
private_folder() {
  [ -L "$1" ] && { echo "refusing $1: it is a symbolic link" >&2; exit 1; }
  mkdir -p -m 0700 "$1"
  [ "$(stat -c %u "$1")" = "$(id -u)" ] || { echo "refusing $1: it belongs to another user" >&2; exit 1; }
  case "$(stat -c %a "$1")" in
    *[2367]? | *[2367]) echo "refusing $1: other users may write to it (make it mode 0700)" >&2; exit 1 ;;
  esac
}
private_folder "$runtime"
private_folder "$state"
log=$state/ondrel.log
[ -L "$log" ] && { echo "refusing $log: it is a symbolic link" >&2; exit 1; }

daemon_answers() { [ -S "$runtime/ondrel" ] && "$bin/tray/cli/corvadelctl" --runtime-dir "$runtime" list >/dev/null 2>&1; }

if daemon_answers; then
  echo "ondrel already runs (runtime folder $runtime)"
else
  "$bin/driver/host/ondrel" --runtime-dir "$runtime" --state-dir "$state" --pid-file "$runtime/ondrel.pid" \
    >>"$log" 2>&1 &
  for _ in $(seq 1 100); do daemon_answers && break; sleep 0.1; done
  daemon_answers || { echo "ondrel did not start; see $log:" >&2; tail -n 3 "$log" >&2; exit 1; }
  echo "ondrel started (pid $(cat "$runtime/ondrel.pid"), runtime folder $runtime, state folder $state)"
fi

# A small sample disc made from this repository's README, mounted in the first
# drive only on the first run on this state folder. Later runs leave the drives
# as the daemon restored them: a drive that is empty because its image could
# not be reopened keeps its saved record, and mounting the sample there would
# replace that record for good.
sample=$state/sample.iso
ctl=("$bin/tray/cli/corvadelctl" --runtime-dir "$runtime")
if [ ! -f "$sample" ]; then
  xorriso -as mkisofs -quiet -V CORVADEL_SAMPLE -o "$sample" README.md >/dev/null 2>&1
  first=$("${ctl[@]}" list | head -n 1 | cut -f 1)
  if [ -z "$first" ]; then
    "${ctl[@]}" count 1
    first=$("${ctl[@]}" list | head -n 1 | cut -f 1)
  fi
  "${ctl[@]}" mount "$first" "$sample"
fi
"${ctl[@]}" list
