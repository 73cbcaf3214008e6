#include "files/leftover_partials.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "files/partial_names.h"

namespace prismdrifter {
namespace {

bool ProcessIsGone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

// Removes the output file a writer left in `entry` and then the directory,
// which fails, leaving it, if anything else is in it. Relative to the open
// folder and without following links, so a name swapped for a link meanwhile
// leads nowhere else.
void RemoveLeftover(int folder, const std::string& entry, const std::string& output) {
  const int leftover =
      openat(folder, entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (leftover < 0) return;
  unlinkat(leftover, output.c_str(), 0);
  close(leftover);
  unlinkat(folder, entry.c_str(), AT_REMOVEDIR);
}

void RemoveInFolder(const std::string& folder, const std::set<std::string>& names,
                    const PartialWriter& self) {
  const int descriptor =
      open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  const int copy = dup(descriptor);  // closedir closes it
  DIR* listing = copy >= 0 ? fdopendir(copy) : nullptr;
  if (!listing) {
    if (copy >= 0) close(copy);
    close(descriptor);
    return;
  }
  // Removed after the listing, which removals would disturb.
  std::vector<std::pair<std::string, std::string>> gone;  // entry, output file in it
  while (const dirent* item = readdir(listing)) {
    const std::string entry = item->d_name;
    const std::optional<PartialName> parsed = ParsePartialName(entry, self.host);
    if (parsed && names.count(parsed->output) != 0 && ProcessIsGone(parsed->pid)) {
      gone.emplace_back(entry, parsed->output);
    }
  }
  closedir(listing);
  for (const auto& [entry, output] : gone) RemoveLeftover(descriptor, entry, output);
  close(descriptor);
}

}  // namespace

void RemoveLeftoverPartials(const std::vector<std::string>& outputs) {
  std::map<std::string, std::set<std::string>> namesByFolder;
  for (const std::string& output : outputs) {
    const size_t slash = output.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : output.substr(0, slash + 1);
    namesByFolder[folder].insert(slash == std::string::npos ? output : output.substr(slash + 1));
  }
  const PartialWriter self = ThisWriter();
  for (const auto& [folder, names] : namesByFolder) RemoveInFolder(folder, names, self);
}

}  // namespace prismdrifter
