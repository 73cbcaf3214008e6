// Removes what killed runs (SIGKILL, a crashed node) left of their hidden
// temporary directories, before a run writes the same outputs again.
//
// A leftover is removed only when all of these hold, so a writer still at
// work is never touched, whoever it is:
//   - its name is exactly a temporary directory's name (".NAME.partial-HOST-
//     PID-XXXXXX") for one of the outputs given, so another render's
//     outputs in the folder, and the other chunks of a Slurm array, are
//     never looked at;
//   - HOST is this host's name and no process PID exists on it, so the
//     writer is gone for good (a live or reused id keeps it).
// Writers on other hosts, and those of another pid namespace under the same
// host name, cannot be proved gone: their leftovers stay for the cleanup the
// README describes.
#pragma once

#include <string>
#include <vector>

namespace prismdrifter {

// `outputs` are paths of output files; each directory is listed once.
void RemoveLeftoverPartials(const std::vector<std::string>& outputs);

}  // namespace prismdrifter
