// The basic suite: hands out the host's suites by name and version and keeps
// count of what is held, so tests can see every suite given back.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "host_state.h"

namespace host_runtime {
namespace {

// The basic suite's functions carry no context: the serving host is the one
// the calling thread's CallScope names.
thread_local Host* currentHost = nullptr;

struct ServedSuite {
  const char* name;
  A_long version;
  const void* suite;
};

// A suite is served only if it has a row here; the name and version together form its key.
const ServedSuite kServed[] = {
    {kPFANSISuite, kPFANSISuiteVersion1, &kAnsiSuite},
    {kPFWorldSuite, kPFWorldSuiteVersion2, &kWorldSuite},
    {kPFIterate8Suite, kPFIterate8SuiteVersion2, &kIterate8Suite},
    {kPFIterate16Suite, kPFIterate16SuiteVersion2, &kIterate16Suite},
    {kPFIterateFloatSuite, kPFIterateFloatSuiteVersion1, &kIterateFloatSuite},
};

// Both the name and the exact version must match: another version of a served name gets null, with
// no fallback to a near one.
const void* Served(const char* name, A_long version) {
  for (const ServedSuite& s : kServed)
    if (version == s.version && std::strcmp(name, s.name) == 0) return s.suite;
  return nullptr;
}

std::string LogEntry(const char* verb, const char* name, A_long version) {
  return std::string(verb) + " " + name + " " + std::to_string(version);
}

// Every refusal returns before the count and the log are touched, so a failed acquire needs no
// release and leaves *suite unwritten.
SPErr AcquireSuite(const char* name, A_long version, const void** suite) {
  Host::State* state = CurrentState();
  if (!state || !name || !suite) return kSPSuiteNotFoundError;
  // The fault plan refuses by name alone, whatever the version asked for.
  if (state->host.faults.refusedSuites.count(name)) return kSPSuiteNotFoundError;
  const void* served = Served(name, version);
  if (!served) return kSPSuiteNotFoundError;
  std::lock_guard<std::mutex> lock(state->mutex);
  ++state->suitesHeld[{name, version}];
  if (state->host.settings.keepCallLog)
    state->suiteLog.push_back(LogEntry("acquire", name, version));
  *suite = served;
  return kSPNoError;
}

// The name is not checked against the served table, so releasing a suite that was never handed out
// is logged and counted too.
SPErr ReleaseSuite(const char* name, A_long version) {
  Host::State* state = CurrentState();
  if (!state || !name) return kSPSuiteNotFoundError;
  std::lock_guard<std::mutex> lock(state->mutex);
  if (state->host.settings.keepCallLog)
    state->suiteLog.push_back(LogEntry("release", name, version));
  // An unbalanced release stays visible as a negative count.
  int& held = state->suitesHeld[{name, version}];
  // Read before the decrement, because the erase below destroys the entry that held refers to. A
  // count of 1 drops to 0, is erased and answers kSPNoError; a fresh 0 drops to -1, stays in the
  // map and answers kSPSuiteNotFoundError.
  const bool wasHeld = held > 0;
  if (--held == 0) state->suitesHeld.erase({name, version});
  return wasHeld ? kSPNoError : kSPSuiteNotFoundError;
}

// A null token equals nothing, not even another null.
A_long IsEqual(const char* token1, const char* token2) {
  return token1 && token2 && std::strcmp(token1, token2) == 0;
}

SPErr AllocateBlock(size_t size, void** block) {
  if (!block) return kSPSuiteNotFoundError;
  *block = std::malloc(size ? size : 1);
  return *block ? SPErr(kSPNoError) : SPErr(PF_Err_OUT_OF_MEMORY);
}

SPErr FreeBlock(void* block) {
  std::free(block);
  return kSPNoError;
}

// On failure the old block stays valid and still belongs to the caller, and *newblock is
// untouched. A size of 0 becomes 1, since realloc with 0 may free the block; a null block makes
// this a plain allocation.
SPErr ReallocateBlock(void* block, size_t newSize, void** newblock) {
  if (!newblock) return kSPSuiteNotFoundError;
  void* moved = std::realloc(block, newSize ? newSize : 1);
  if (!moved) return SPErr(PF_Err_OUT_OF_MEMORY);
  *newblock = moved;
  return kSPNoError;
}

SPErr Undefined() { return kSPSuiteNotFoundError; }

}  // namespace

const SPBasicSuite kBasicSuite = {AcquireSuite, ReleaseSuite,    IsEqual,  AllocateBlock,
                                  FreeBlock,    ReallocateBlock, Undefined};

// Null outside any CallScope, which makes AcquireSuite and ReleaseSuite refuse on such a thread.
Host::State* CurrentState() { return currentHost ? &currentHost->state() : nullptr; }

// Saves the host served so far, so that scopes nest: a call into host B made within one of host A
// returns the thread to A when it ends.
CallScope::CallScope(Host& host) : previous_(currentHost) { currentHost = &host; }

CallScope::~CallScope() { currentHost = previous_; }

int Host::SuitesHeld() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  int held = 0;
  for (const auto& entry : state_->suitesHeld) held += entry.second;
  return held;
}

// Versions of one name are added together: version 1 held once and version 2 held twice give 3.
std::map<std::string, int> Host::SuitesHeldByName() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  std::map<std::string, int> byName;
  for (const auto& entry : state_->suitesHeld) byName[entry.first.first] += entry.second;
  return byName;
}

std::vector<std::string> Host::SuiteLog() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->suiteLog;
}

}  // namespace host_runtime
