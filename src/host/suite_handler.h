// The suite helper: acquires each suite on first use, by name and version,
// and releases everything it acquired when it goes out of scope, also while
// a thrown error code passes through.
#pragma once

#include "host/suites.h"

class AEGP_SuiteHandler {
 public:
  // Throws PF_Err_BAD_CALLBACK_PARAM when `basic` is null.
  explicit AEGP_SuiteHandler(const SPBasicSuite* basic);
  ~AEGP_SuiteHandler();

  AEGP_SuiteHandler(const AEGP_SuiteHandler&) = delete;
  AEGP_SuiteHandler& operator=(const AEGP_SuiteHandler&) = delete;

  // Each throws PF_Err_BAD_CALLBACK_PARAM when the host refuses the suite.
  const PF_ANSICallbacksSuite1* ANSICallbacksSuite1() const;
  const PF_Iterate8Suite2* Iterate8Suite2() const;
  const PF_iterate16Suite2* Iterate16Suite2() const;
  const PF_iterateFloatSuite1* IterateFloatSuite1() const;

 private:
  struct Entry {
    const char* name;
    A_long version;
    const void* suite;  // null until acquired
  };
  enum { kANSI, kIterate8, kIterate16, kIterateFloat, kSuiteCount };

  const void* Suite(int which) const;
  void ReleaseAllSuites();
  [[noreturn]] static void MissingSuiteError();

  const SPBasicSuite* basic_;
  mutable Entry entries_[kSuiteCount];
};
