// Long work run off the interpreter's thread, so that Ctrl-C reaches it: the
// interpreter runs signal handlers only on its main thread, and only between
// its own steps, never while a C++ call holds that thread.
#pragma once

#include <pybind11/pybind11.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <utility>

namespace prismdrifter_python {

// How often the waiting thread looks for signals: soon enough for a person
// at the keyboard, rare enough to cost nothing.
constexpr std::chrono::milliseconds kSignalCheckInterval{50};

// Calls work(abortRequest) on a thread of its own, without the interpreter
// lock, while the calling thread (which holds the lock) looks for signals.
// When a signal's handler raises (SIGINT's raises KeyboardInterrupt), sets
// the request, waits for `work` to end and raises the handler's exception,
// dropping what `work` returned or threw. Otherwise returns what `work`
// returned, or throws what it threw.
template <class Work>
auto CallInterruptibly(Work&& work) -> decltype(work(std::shared_ptr<std::atomic<bool>>())) {
  const auto abortRequest = std::make_shared<std::atomic<bool>>(false);
  std::future<decltype(work(abortRequest))> done;
  bool interrupted = false;
  {
    pybind11::gil_scoped_release unlocked;
    done = std::async(std::launch::async, [&work, abortRequest] { return work(abortRequest); });
    while (done.wait_for(kSignalCheckInterval) != std::future_status::ready) {
      pybind11::gil_scoped_acquire locked;
      if (PyErr_CheckSignals() != 0) {
        *abortRequest = true;
        interrupted = true;
        break;
      }
    }
    if (interrupted) done.wait();
  }
  // The handler's exception stays set on this thread while the lock was away.
  if (interrupted) throw pybind11::error_already_set();
  return done.get();
}

}  // namespace prismdrifter_python
