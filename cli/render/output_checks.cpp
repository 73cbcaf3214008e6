/*
 * Checks the extension first, then the settings against it; either exception passes straight to
 * the caller.
 */
#include "render/output_checks.h"

#include "images/image_file.h"
#include "images/write_attributes.h"

namespace prismdrifter {

void CheckOutputFormat(const std::string& target, const WriteSettings& settings) {
  CheckWritableFormat(target);
  CheckWriteSettings(settings, target);
}

}  // namespace prismdrifter
