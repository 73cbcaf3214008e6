#!/usr/bin/env bash
# Renders a frame range as a Slurm job array on a one-node cluster started
# here (munged, slurmctld and slurmd on this machine, as root), and checks
# every frame byte for byte against the same range rendered by one process.
#
#   job_array_test.sh PRISMDRIFTER ARRAY_JOB_SCRIPT
#
# Exit 0 passed, 1 failed, 77 skipped (the daemons cannot start here).
# Everything it starts is stopped by process id on the way out.
set -euo pipefail

prismdrifter=$1
job_script=$2
frames_last=7
chunk=2
wait_seconds=240

skip() {
  echo "SKIPPED: $*"
  exit 77
}
fail() {
  echo "FAILED: $*"
  exit 1
}

[ "$(id -u)" -eq 0 ] || skip "the cluster's daemons run as root here; this user is $(id -un)"
for tool in munged mungekey slurmctld slurmd sbatch sinfo squeue scancel; do
  command -v "$tool" >/dev/null ||
    skip "$tool is not installed (scripts/install-deps.sh installs munge and slurm-wlm)"
done

work=$(mktemp -d /tmp/prismdrifter-slurm-XXXXXX)
chmod 700 "$work"
daemon_pids=()
job=""

stop_all() {
  local status=$?
  set +e
  if [ -n "$job" ]; then
    scancel "$job" 2>/dev/null
    for _ in $(seq 1 30); do
      [ -z "$(squeue -h -j "$job" 2>/dev/null)" ] && break
      sleep 1
    done
  fi
  # Newest first: slurmd, slurmctld, then munged, each by the id $! gave.
  for ((i = ${#daemon_pids[@]} - 1; i >= 0; i--)); do
    local pid=${daemon_pids[i]}
    kill -TERM "$pid" 2>/dev/null || continue
    for _ in $(seq 1 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.2
    done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  rm -rf "$work"
  exit "$status"
}
trap stop_all EXIT

show_logs() {
  for log in "$work"/*.log; do
    [ -f "$log" ] || continue
    echo "---- $(basename "$log") (last lines)"
    tail -n 15 "$log"
  done
}

# Two ports nobody listens on.
port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
for _ in $(seq 1 50); do
  ctld_port=$((20000 + RANDOM % 20000))
  slurmd_port=$((ctld_port + 1))
  port_free "$ctld_port" && port_free "$slurmd_port" && break
done

# munge: a generated key and a socket of our own.
mkdir -m 700 "$work/munge"
mungekey --create --keyfile="$work/munge/munge.key" >/dev/null
munged --foreground --force --key-file="$work/munge/munge.key" \
  --socket="$work/munge/munge.socket" --pid-file="$work/munge/munged.pid" \
  --seed-file="$work/munge/munged.seed" --log-file="$work/munged.log" >/dev/null 2>&1 &
daemon_pids+=($!)
for _ in $(seq 1 50); do
  [ -S "$work/munge/munge.socket" ] && break
  kill -0 "${daemon_pids[0]}" 2>/dev/null || break
  sleep 0.2
done
if [ ! -S "$work/munge/munge.socket" ]; then
  show_logs
  skip "munged cannot start on this machine"
fi

node=$(hostname -s)
mkdir -p "$work/state" "$work/spool" "$work/out" "$work/reference"
cat >"$work/slurm.conf" <<EOF
ClusterName=prismdrifter-test
SlurmctldHost=$node
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$work/munge/munge.socket
CredType=cred/munge
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SlurmdParameters=config_overrides
ReturnToService=2
MailProg=/bin/true
NodeName=$node CPUs=2 State=UNKNOWN
PartitionName=render Nodes=$node Default=YES MaxTime=INFINITE State=UP
EOF
export SLURM_CONF=$work/slurm.conf

slurmctld -D -i -f "$SLURM_CONF" >"$work/slurmctld.out.log" 2>&1 &
daemon_pids+=($!)
slurmd -D -f "$SLURM_CONF" >"$work/slurmd.out.log" 2>&1 &
daemon_pids+=($!)

state=""
for _ in $(seq 1 120); do
  state=$(sinfo -h -n "$node" -o %T 2>/dev/null || true)
  [ "$state" = idle ] && break
  for pid in "${daemon_pids[@]}"; do
    kill -0 "$pid" 2>/dev/null || break 2
  done
  sleep 0.5
done
if [ "$state" != idle ]; then
  show_logs
  skip "slurmctld and slurmd cannot bring node $node up on this machine (state '${state:-none}')"
fi

# The shot: small frames drawn by the command itself, then one process's
# render of the range as the reference.
"$prismdrifter" render -o "$work/in.%04d.png" --frames "1-$frames_last" --downsample 1/8 \
  --set "Distance=0@1,30@$frames_last" >/dev/null
settings=(--set "Distance=0@1,12@4,3@$frames_last" --set "Hue Shift=-170@1,170@$frames_last"
  --threads 1)
"$prismdrifter" render "$work/in.%04d.png" -o "$work/reference/drift.%04d.png" \
  --frames "1-$frames_last" "${settings[@]}"

job=$(sbatch --parsable --array="1-$frames_last:$chunk" --output="$work/task-%A_%a.log" \
  --chdir="$work" "$job_script" "$frames_last" \
  "$prismdrifter" render "$work/in.%04d.png" -o "$work/out/drift.%04d.png" "${settings[@]}")
job=${job%%;*}
echo "submitted job array $job: frames 1-$frames_last in chunks of $chunk"

done_waiting=""
for _ in $(seq 1 $((wait_seconds * 2))); do
  if [ -z "$(squeue -h -j "$job" 2>/dev/null)" ]; then
    done_waiting=yes
    break
  fi
  sleep 0.5
done
if [ -z "$done_waiting" ]; then
  show_logs
  fail "job array $job still queued or running after $wait_seconds s"
fi

status=0
for frame in $(seq 1 "$frames_last"); do
  name=$(printf 'drift.%04d.png' "$frame")
  if [ ! -f "$work/out/$name" ]; then
    echo "frame $frame: no output from the job array"
    status=1
  elif ! cmp -s "$work/out/$name" "$work/reference/$name"; then
    echo "frame $frame: differs from the single-process render"
    status=1
  fi
done
shopt -s nullglob
task_logs=("$work"/task-*.log)
tasks=${#task_logs[@]}
if [ "$tasks" -ne $(((frames_last + chunk - 1) / chunk)) ]; then
  echo "expected $(((frames_last + chunk - 1) / chunk)) array tasks, found $tasks task logs"
  status=1
fi
if [ "$status" -ne 0 ]; then
  show_logs
  for log in "${task_logs[@]}"; do
    echo "---- $(basename "$log")"
    cat "$log"
  done
  fail "the job array's frames are not those of the single-process render"
fi
echo "passed: $frames_last frames from $tasks array tasks equal the single-process render"
