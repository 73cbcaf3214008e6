// `prismdrifter preview` in a build without cpp-httplib: one line saying why.
#include "common/errors.h"
#include "preview/preview_command.h"

namespace prismdrifter {

int RunPreview(const PreviewOptions&, const std::string&) {
  throw UsageError(
      "this build has no preview: it was made without cpp-httplib (Debian: libcpp-httplib-dev)");
}

}  // namespace prismdrifter
