// The thread count a user sets in the environment, for host programs that
// give the effect no thread count of their own (frei0r and OpenFX hosts),
// and the cores a thread count is held to.
#pragma once

namespace host_runtime {

constexpr char kThreadsVariable[] = "PRISMDRIFTER_THREADS";
constexpr long kMostThreads = 256;

// What kThreadsVariable asks for: 0 (as many as pay) when it is unset or
// empty; a whole number from 0 to kMostThreads otherwise. Anything else gives
// 0 and one line on stderr that starts with `who`.
int ThreadsFromEnvironment(const char* who);

// The cores this process may run on (its CPU affinity where the system
// says), at least 1: more threads would only take turns on them.
int CoresAvailable();

}  // namespace host_runtime
