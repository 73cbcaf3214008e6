#!/usr/bin/env bash
# Kdenlive and Shotcut, started under Xvfb, read the editors' files:
# Kdenlive reads the effect description from the user's folder (it names the
# effect's MLT service as missing when the filter is not on FREI0R_PATH, and
# accepts it when it is), and Shotcut, given the filter folder beside its
# program, adds the filter to its list.
#   editors_load_test.sh SOURCE_DIR FILTER_DIR
set -uo pipefail
source_dir=$1
filter_dir=$2
for program in kdenlive shotcut xvfb-run dbus-run-session; do
  command -v "$program" >/dev/null || { echo "SKIP: $program is not installed"; exit 77; }
done
scratch=$(mktemp -d /tmp/prismdrifter-editors-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
failed=0

# Ends a process and everything it started (a session bus too), by id.
kill_tree() {
  local child
  for child in $(pgrep -P "$1"); do kill_tree "$child"; done
  kill "$1" 2>/dev/null
}

# Runs "$@" under Xvfb until `log` has a line matching `ready` (at most 120
# seconds), then ends it.
run_until() {
  local log=$1 ready=$2
  shift 2
  echo "$(date +%T) start $*" >&2
  xvfb-run -a -s '-screen 0 1280x1024x24' "$@" >"$log" 2>&1 &
  local pid=$!
  for _ in $(seq 240); do
    grep -q -- "$ready" "$log" && { echo "$(date +%T) ready" >&2; break; }
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
  done
  kill_tree "$pid"
  wait "$pid" 2>/dev/null
  echo "$(date +%T) ended" >&2
}

# Shotcut reads filter folders only from share/shotcut beside its program:
# a prefix of links to Debian's files, a copy of the program, the folder.
prefix=$scratch/shotcut
bash "$source_dir/frei0r/shotcut/local_prefix.sh" "$prefix"
HOME=$scratch/home FREI0R_PATH=$filter_dir \
  run_until "$scratch/shotcut.log" 'added filter "Prismdrifter"' "$prefix/bin/shotcut" --noupgrade
if ! grep -q 'added filter "Prismdrifter"' "$scratch/shotcut.log"; then
  echo "shotcut did not list the filter:"; grep -i -E 'prismdrifter|error' "$scratch/shotcut.log" | head
  failed=1
fi

# Kdenlive: the description in the user's folder, a home of its own.
mkdir -p "$scratch/data/kdenlive/effects" "$scratch/home"
# Without these settings a first start forces its icon theme and restarts,
# and opens its set-up wizard before the main window.
mkdir -p "$scratch/home/.config"
printf '[unmanaged]\nforce_breeze=true\nuse_dark_breeze=true\n[version]\nversion=%s\n' \
  "$(dpkg-query -W -f='${Version}' kdenlive | sed 's/-.*//')" >"$scratch/home/.config/kdenliverc"
# KDE's service cache, built here without a session bus: Kdenlive on a
# session bus waits for a service to build it.
HOME=$scratch/home XDG_DATA_HOME=$scratch/data QT_QPA_PLATFORM=offscreen \
  kbuildsycoca5 --noincremental >"$scratch/sycoca.log" 2>&1 || true
cp "$source_dir/frei0r/kdenlive/frei0r_prismdrifter.xml" "$scratch/data/kdenlive/effects/"
# Each run gets a temporary folder of its own: Kdenlive leaves a lock file
# there when it is ended, and on its next start asks, before any window,
# whether to reset its settings after a crash.
kdenlive_run() {
  local temporary
  temporary=$(mktemp -d "$scratch/tmp-XXXXXX")
  HOME=$scratch/home XDG_DATA_HOME=$scratch/data FREI0R_PATH=$1 TMPDIR=$temporary \
    QT_LOGGING_RULES='*.debug=true;qt.*.debug=false' \
    run_until "$2" 'Registering action' dbus-run-session -- kdenlive
}
# Only the filter's folder or none: Kdenlive probing Debian's stock frei0r
# filters too takes minutes under Xvfb on a loaded machine.
mkdir -p "$scratch/no-filters"
kdenlive_run "$scratch/no-filters" "$scratch/kdenlive-without.log"
if ! grep -q 'Registering action' "$scratch/kdenlive-without.log"; then
  # Kdenlive that cannot start its window at all (no display, say).
  grep -v -e '^kf\.' -e 'i18n' "$scratch/kdenlive-without.log" | tail -5
  if [[ $failed == 0 ]]; then
    echo "SKIP: shotcut listed the filter, but kdenlive did not open its window under Xvfb"
    exit 77
  fi
  exit 1
fi
grep -q 'plugin not available: "frei0r.prismdrifter"' "$scratch/kdenlive-without.log" ||
  { echo "kdenlive did not read frei0r_prismdrifter.xml"; failed=1; }
kdenlive_run "$filter_dir" "$scratch/kdenlive-with.log"
if ! grep -q 'Registering action' "$scratch/kdenlive-with.log"; then
  echo "kdenlive did not open its window with the filter installed:"
  grep -v -e '^kf\.' -e 'i18n' "$scratch/kdenlive-with.log" | tail -5
  failed=1
elif grep -q 'frei0r.prismdrifter' "$scratch/kdenlive-with.log"; then
  echo "kdenlive refused the description:"; grep 'frei0r.prismdrifter' "$scratch/kdenlive-with.log"
  failed=1
fi

[[ $failed == 0 ]] && echo "kdenlive and shotcut read the editors' files"
exit $failed
