// The suites the plug-in takes from its host, fetched once when the binary
// is loaded, and small readers and writers of properties on top of them.
#pragma once

#include <string>
#include <vector>

#include "ofx_api.h"

namespace prismdrifter_ofx {

struct HostSuites {
  OfxHost* host = nullptr;
  const OfxPropertySuiteV1* properties = nullptr;
  const OfxImageEffectSuiteV1* effects = nullptr;
  const OfxParameterSuiteV1* params = nullptr;
  const OfxMessageSuiteV1* messages = nullptr;  // optional: a host may have none
};

// Fetches the suites from `host`; false when one the plug-in needs is missing.
bool FetchSuites(OfxHost* host, HostSuites& suites);

// Property access that answers a fallback where the host has no value.
std::string GetString(const HostSuites& s, OfxPropertySetHandle set, const char* name,
                      int index = 0, const std::string& fallback = {});
int GetInt(const HostSuites& s, OfxPropertySetHandle set, const char* name, int index = 0,
           int fallback = 0);
double GetDouble(const HostSuites& s, OfxPropertySetHandle set, const char* name, int index = 0,
                 double fallback = 0.0);
void* GetPointer(const HostSuites& s, OfxPropertySetHandle set, const char* name);
// False unless the host has all `count` values.
bool GetDoubles(const HostSuites& s, OfxPropertySetHandle set, const char* name, int count,
                double* values);
bool GetInts(const HostSuites& s, OfxPropertySetHandle set, const char* name, int count,
             int* values);

void SetStrings(const HostSuites& s, OfxPropertySetHandle set, const char* name,
                const std::vector<const char*>& values);

// One error line to the host's user, when the host has a message suite.
void ReportError(const HostSuites& s, const void* effect, const std::string& message);

}  // namespace prismdrifter_ofx
