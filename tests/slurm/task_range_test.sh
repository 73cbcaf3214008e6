#!/usr/bin/env bash
# The array task script's choice of frames, without a cluster: each row sets
# the task id and step Slurm would, runs the script with a stand-in command
# that prints the arguments it was given, and checks the frames it asked for
# (or that a task with no frames of its own ran nothing and succeeded).
#
#   task_range_test.sh ARRAY_JOB_SCRIPT
set -uo pipefail

job_script=$1
last=7
status=0

#     task step  expected frames ("-" for no command run)
rows=("1    2     1-2"
  "7    2     7-7"
  "9    2     -"
  "8    1     -"
  "5    4     5-7"
  "3    -     3-3")

for row in "${rows[@]}"; do
  read -r task step want <<<"$row"
  env=(SLURM_ARRAY_TASK_ID="$task")
  [ "$step" != - ] && env+=(SLURM_ARRAY_TASK_STEP="$step")
  out=$(env -u SLURM_ARRAY_TASK_STEP "${env[@]}" bash "$job_script" "$last" echo RAN 2>&1)
  code=$?
  if [ "$want" = - ]; then
    if [ $code -ne 0 ] || [[ "$out" == *RAN* ]]; then
      echo "task $task step $step: wanted nothing run and exit 0, got exit $code: $out"
      status=1
    fi
  elif [ $code -ne 0 ] || [ "$out" != "RAN --frames $want --skip-existing" ]; then
    echo "task $task step $step: wanted frames $want, got exit $code: $out"
    status=1
  fi
done
[ $status -eq 0 ] && echo "passed: ${#rows[@]} task ids"
exit $status
