/*
 * Asks the host for its suites and wraps the property suite in small typed readers and writers.
 * FetchSuites has to succeed before the readers and writers are used, because they call through
 * s.properties without testing it. The single-value readers turn a null property set or a failed
 * read into the caller's fallback, while the readers of several values report either as false.
 */
#include "host_suites.h"

#include <cstdio>

#include "ofx_names.h"

namespace prismdrifter_ofx {

bool FetchSuites(OfxHost* host, HostSuites& suites) {
  // Clearing first means a repeated or failed fetch leaves no pointers from an earlier host
  // behind.
  suites = HostSuites{};
  if (!host || !host->fetchSuite) return false;
  suites.host = host;
  auto fetch = [host](const char* name, int version) {
    return host->fetchSuite(host->host, name, version);
  };
  suites.properties = static_cast<const OfxPropertySuiteV1*>(fetch(ofx_name::kPropertySuite, 1));
  suites.effects = static_cast<const OfxImageEffectSuiteV1*>(fetch(ofx_name::kImageEffectSuite, 1));
  suites.params = static_cast<const OfxParameterSuiteV1*>(fetch(ofx_name::kParameterSuite, 1));
  suites.messages = static_cast<const OfxMessageSuiteV1*>(fetch(ofx_name::kMessageSuite, 1));
  // The message suite is not part of the test, so its absence does not fail the load. A false
  // result can still leave some of the pointers filled in.
  return suites.properties && suites.effects && suites.params;
}

namespace {

// The value `get` reads of `name` at `index`, or `fallback` where the host
// gives none.
template <class Value, class Getter>
Value PropertyOr(OfxPropertySetHandle set, const char* name, int index, Value fallback,
                 Getter get) {
  Value value = fallback;
  // A failed read answers `fallback` itself rather than `value`, which the getter had access to.
  if (!set || get(set, name, index, &value) != ofx_status::kOk) return fallback;
  return value;
}

}  // namespace

std::string GetString(const HostSuites& s, OfxPropertySetHandle set, const char* name, int index,
                      const std::string& fallback) {
  // The null default marks a missing string; a found one is copied into the returned std::string.
  const char* value = PropertyOr<char*>(set, name, index, nullptr, s.properties->propGetString);
  return value ? value : fallback;
}

int GetInt(const HostSuites& s, OfxPropertySetHandle set, const char* name, int index,
           int fallback) {
  return PropertyOr(set, name, index, fallback, s.properties->propGetInt);
}

double GetDouble(const HostSuites& s, OfxPropertySetHandle set, const char* name, int index,
                 double fallback) {
  return PropertyOr(set, name, index, fallback, s.properties->propGetDouble);
}

void* GetPointer(const HostSuites& s, OfxPropertySetHandle set, const char* name) {
  return PropertyOr<void*>(set, name, 0, nullptr, s.properties->propGetPointer);
}

bool GetDoubles(const HostSuites& s, OfxPropertySetHandle set, const char* name, int count,
                double* values) {
  return set && s.properties->propGetDoubleN(set, name, count, values) == ofx_status::kOk;
}

bool GetInts(const HostSuites& s, OfxPropertySetHandle set, const char* name, int count,
             int* values) {
  return set && s.properties->propGetIntN(set, name, count, values) == ofx_status::kOk;
}

void SetStrings(const HostSuites& s, OfxPropertySetHandle set, const char* name,
                const std::vector<const char*>& values) {
  for (size_t i = 0; i < values.size(); ++i) {
    s.properties->propSetString(set, name, static_cast<int>(i), values[i]);
  }
}

void ReportError(const HostSuites& s, const void* effect, const std::string& message) {
  if (s.messages && s.messages->message) {
    // The text goes in as an argument to "%s", so a percent sign in it is not taken for a format.
    s.messages->message(const_cast<void*>(effect), ofx_name::kMessageError, "prismdrifter.error",
                        "%s", message.c_str());
  }
}

}  // namespace prismdrifter_ofx
