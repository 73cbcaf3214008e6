#!/usr/bin/env bash
# Renders a frame range as a Slurm job array on a one-node cluster started
# here (munged, slurmctld and slurmd on this machine, as root), with one task
# killed mid-frame (SIGKILL, as a crashed node loses it) and the array then
# submitted again, and checks every frame byte for byte against the same
# range rendered by one process, and that no temporary is left.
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

# The shot: small frames drawn by the command itself, but frame 2 large (a
# few megapixels of noise), so that writing it lasts long enough for the
# test to kill the task at it; then one process's render of the range as the
# reference.
"$prismdrifter" render -o "$work/in.%04d.png" --frames "1-$frames_last" --downsample 1/8 \
  --set "Distance=0@1,30@$frames_last" >/dev/null
{
  printf 'P6\n2000 1500\n255\n'
  head -c $((2000 * 1500 * 3)) /dev/urandom
} >"$work/noise.ppm"
"$prismdrifter" render "$work/noise.ppm" -o "$work/in.0002.png" >/dev/null
rm "$work/noise.ppm"
settings=(--set "Distance=0@1,12@4,3@$frames_last" --set "Hue Shift=-170@1,170@$frames_last"
  --threads 1)
"$prismdrifter" render "$work/in.%04d.png" -o "$work/reference/drift.%04d.png" \
  --frames "1-$frames_last" "${settings[@]}"

submit_array() {
  job=$(sbatch --parsable --array="1-$frames_last:$chunk" --output="$work/task-%A_%a.log" \
    --chdir="$work" "$job_script" "$frames_last" \
    "$prismdrifter" render "$work/in.%04d.png" -o "$work/out/drift.%04d.png" "${settings[@]}")
  job=${job%%;*}
  echo "submitted job array $job: frames 1-$frames_last in chunks of $chunk"
}

wait_for_array() {
  for _ in $(seq 1 $((wait_seconds * 2))); do
    [ -z "$(squeue -h -j "$job" 2>/dev/null)" ] && return 0
    sleep 0.5
  done
  show_logs
  fail "job array $job still queued or running after $wait_seconds s"
}

temporaries() { find "$work/out" -mindepth 1 -maxdepth 1 -name "${1:-}.*"; }

# The first array loses its first task as a crashed node would: SIGKILL while
# it writes frame 2, so the command cannot clean up. Only to the batch step
# (the command, which the task script execs): a plain scancel, with any
# signal, cancels the job, and Slurm sends SIGTERM first, which the command
# handles.
submit_array
killed=""
for i in $(seq 1 $((wait_seconds * 20))); do
  if [ -n "$(temporaries .drift.0002.png)" ]; then
    scancel --batch --signal=KILL "${job}_1"
    killed=yes
    break
  fi
  [ -f "$work/out/drift.0002.png" ] && break
  # Tasks that fail to start end the wait too.
  [ $((i % 20)) -eq 0 ] && [ -z "$(squeue -h -j "$job" 2>/dev/null)" ] && break
  sleep 0.05
done
if [ -z "$killed" ]; then
  show_logs
  fail "task ${job}_1 was never seen writing frame 2"
fi
wait_for_array
first_job=$job
if [ -f "$work/out/drift.0002.png" ] || [ -z "$(temporaries .drift.0002.png)" ]; then
  show_logs
  fail "the kill missed frame 2's write: frame 2 written, or no temporary of it left"
fi
echo "killed task ${first_job}_1 while it wrote frame 2; left: $(temporaries | xargs -n1 basename)"

# The same array again completes what is missing and clears the leftover.
submit_array
wait_for_array

status=0
for frame in $(seq 1 "$frames_last"); do
  name=$(printf 'drift.%04d.png' "$frame")
  if [ ! -f "$work/out/$name" ]; then
    echo "frame $frame: no output from the job arrays"
    status=1
  elif ! cmp -s "$work/out/$name" "$work/reference/$name"; then
    echo "frame $frame: differs from the single-process render"
    status=1
  fi
done
left=$(temporaries)
if [ -n "$left" ]; then
  echo "temporaries left in the output folder: $left"
  status=1
fi
shopt -s nullglob
task_logs=("$work"/task-"$job"_*.log)
tasks=${#task_logs[@]}
if [ "$tasks" -ne $(((frames_last + chunk - 1) / chunk)) ]; then
  echo "expected $(((frames_last + chunk - 1) / chunk)) array tasks, found $tasks task logs"
  status=1
fi
if [ "$status" -ne 0 ]; then
  show_logs
  for log in "$work"/task-*.log; do
    echo "---- $(basename "$log")"
    cat "$log"
  done
  fail "the job arrays' output is not the single-process render's"
fi
echo "passed: $frames_last frames from the arrays $first_job (task 1 killed) and $job" \
  "equal the single-process render, and no temporary is left"
