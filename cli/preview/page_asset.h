// The page the preview serves, built into the command from page/preview.html
// so that no file is read while it runs.
#pragma once

#include <string_view>

namespace prismdrifter {

std::string_view PreviewPage();

}  // namespace prismdrifter
