// Where a front end of the host runtime finds the effect module it drives:
// QZ_Prismdrifter.so (.dll on Windows) in one of a few folders relative to the front end's own
// file (a build folder holds both; installing puts them apart).
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace host_runtime {

// The first readable QZ_Prismdrifter.so in `folders`, each relative to the
// folder of `ownFile` ("" for that folder itself, "../prismdrifter/", ...).
// None readable: the first candidate, so that the load error names it. An
// empty `ownFile` stands for the current folder.
std::string FindEffectModule(const std::string& ownFile,
                             std::initializer_list<const char*> folders);

// Every file FindEffectModule looks at, in its order, and its choice of them.
std::vector<std::string> EffectModuleCandidates(const std::string& ownFile,
                                                std::initializer_list<const char*> folders);
std::string FirstReadableModule(const std::vector<std::string>& candidates);

// For a front end to say where it looked when none of `candidates` is
// readable: "found no effect module: looked for A, B and C"; "" when one is.
std::string MissingEffectModuleText(const std::vector<std::string>& candidates);

// FindEffectModule for a front end with no other way to name the module:
// throws LoadError with MissingEffectModuleText when no folder holds one.
std::string RequireEffectModule(const std::string& ownFile,
                                std::initializer_list<const char*> folders);

// The file of the running executable, or "" when the system does not say.
std::string RunningExecutable();

// The file (executable or shared object) that holds the code at `address`,
// or "" when the loader does not say.
std::string FileHolding(const void* address);

}  // namespace host_runtime
