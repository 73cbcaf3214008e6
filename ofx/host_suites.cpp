#include "host_suites.h"

#include <cstdio>

#include "ofx_names.h"

namespace prismdrifter_ofx {

bool FetchSuites(OfxHost* host, HostSuites& suites) {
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
  suites.threads = static_cast<const OfxMultiThreadSuiteV1*>(fetch(ofx_name::kMultiThreadSuite, 1));
  return suites.properties && suites.effects && suites.params;
}

std::string GetString(const HostSuites& s, OfxPropertySetHandle set, const char* name, int index,
                      const std::string& fallback) {
  char* value = nullptr;
  if (!set || s.properties->propGetString(set, name, index, &value) != ofx_status::kOk || !value) {
    return fallback;
  }
  return value;
}

int GetInt(const HostSuites& s, OfxPropertySetHandle set, const char* name, int index,
           int fallback) {
  int value = fallback;
  if (!set || s.properties->propGetInt(set, name, index, &value) != ofx_status::kOk) {
    return fallback;
  }
  return value;
}

double GetDouble(const HostSuites& s, OfxPropertySetHandle set, const char* name, int index,
                 double fallback) {
  double value = fallback;
  if (!set || s.properties->propGetDouble(set, name, index, &value) != ofx_status::kOk) {
    return fallback;
  }
  return value;
}

void* GetPointer(const HostSuites& s, OfxPropertySetHandle set, const char* name) {
  void* value = nullptr;
  if (!set || s.properties->propGetPointer(set, name, 0, &value) != ofx_status::kOk) {
    return nullptr;
  }
  return value;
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
    s.messages->message(const_cast<void*>(effect), ofx_name::kMessageError, "prismdrifter.error",
                        "%s", message.c_str());
  }
}

}  // namespace prismdrifter_ofx
