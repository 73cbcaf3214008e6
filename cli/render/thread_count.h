// How many iteration threads a render runs: --threads as asked, but never
// more than the cores this process may run on, where more would only take
// turns on the same cores.
#pragma once

#include <string>

namespace prismdrifter {

struct ThreadChoice {
  int threads = 1;   // what runs (0 for `requested` 0: the host's choice, one per core)
  std::string note;  // for the user when the request was lowered; empty otherwise
};

// `requested` 0 means every core.
ThreadChoice ChooseThreads(int requested, int cores);

}  // namespace prismdrifter
