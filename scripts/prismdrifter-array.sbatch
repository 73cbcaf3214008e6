#!/usr/bin/env bash
# One task of a Slurm job array renders one chunk of a shot's frames.
#
#   sbatch --array=FIRST-LAST:CHUNK[%N] prismdrifter-array.sbatch LAST \
#          prismdrifter render IN.%04d.exr -o OUT.%04d.exr [options]
#
# Each task's id is the first frame of its chunk; it renders that frame and
# the next CHUNK - 1, never past LAST. A task whose first frame is past LAST
# (an array range that overshoots the shot) has nothing to do and succeeds.
# Frames already written are left alone, so a requeued or resubmitted task
# finishes only what is missing.
#SBATCH --job-name=prismdrifter
#SBATCH --cpus-per-task=1
set -euo pipefail

if [ $# -lt 2 ] || [ -z "${SLURM_ARRAY_TASK_ID:-}" ]; then
  echo "usage: sbatch --array=FIRST-LAST:CHUNK $0 LAST prismdrifter render ..." >&2
  exit 2
fi
last=$1
shift
first=$SLURM_ARRAY_TASK_ID
if [ "$first" -gt "$last" ]; then
  echo "task $first: past the last frame $last, nothing to render"
  exit 0
fi
end=$((first + ${SLURM_ARRAY_TASK_STEP:-1} - 1))
if [ "$end" -gt "$last" ]; then
  end=$last
fi
exec "$@" --frames "$first-$end" --skip-existing
