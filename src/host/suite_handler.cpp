/*
 * Looks up host function tables on demand and keeps them until the handler is destroyed. The typed
 * accessors pass an index to Suite, which fills that entry on first use and returns the kept
 * pointer afterwards; the destructor gives back just the filled entries.
 */
#include "host/suite_handler.h"

// The entries must stand in the order of the enum kANSI to kIterateFloat, since Suite indexes by
// it and the accessors cast blindly.
AEGP_SuiteHandler::AEGP_SuiteHandler(const SPBasicSuite* basic)
    : basic_(basic),
      entries_{{kPFANSISuite, kPFANSISuiteVersion1, nullptr},
               {kPFIterate8Suite, kPFIterate8SuiteVersion2, nullptr},
               {kPFIterate16Suite, kPFIterate16SuiteVersion2, nullptr},
               {kPFIterateFloatSuite, kPFIterateFloatSuiteVersion1, nullptr}} {
  if (!basic_) MissingSuiteError();
}

AEGP_SuiteHandler::~AEGP_SuiteHandler() { ReleaseAllSuites(); }

void AEGP_SuiteHandler::MissingSuiteError() { throw PF_Err(PF_Err_BAD_CALLBACK_PARAM); }

const void* AEGP_SuiteHandler::Suite(int which) const {
  Entry& entry = entries_[which];
  if (!entry.suite) {
    const void* suite = nullptr;
    const SPErr err = basic_->AcquireSuite(entry.name, entry.version, &suite);
    // Thrown before the entry is filled, so a refused suite is never released and a later call
    // asks again.
    if (err != kSPNoError || !suite) MissingSuiteError();
    entry.suite = suite;
  }
  return entry.suite;
}

void AEGP_SuiteHandler::ReleaseAllSuites() {
  for (Entry& entry : entries_) {
    if (entry.suite) {
      basic_->ReleaseSuite(entry.name, entry.version);
      entry.suite = nullptr;
    }
  }
}

const PF_ANSICallbacksSuite1* AEGP_SuiteHandler::ANSICallbacksSuite1() const {
  return static_cast<const PF_ANSICallbacksSuite1*>(Suite(kANSI));
}

const PF_Iterate8Suite2* AEGP_SuiteHandler::Iterate8Suite2() const {
  return static_cast<const PF_Iterate8Suite2*>(Suite(kIterate8));
}

const PF_iterate16Suite2* AEGP_SuiteHandler::Iterate16Suite2() const {
  return static_cast<const PF_iterate16Suite2*>(Suite(kIterate16));
}

const PF_iterateFloatSuite1* AEGP_SuiteHandler::IterateFloatSuite1() const {
  return static_cast<const PF_iterateFloatSuite1*>(Suite(kIterateFloat));
}
