// The preview's answers: the page, what it is built from, renders, the input
// and the download, each only for a request that carries the token.
#pragma once

#include <httplib.h>

#include "preview/preview_state.h"

namespace prismdrifter {

void AddRoutes(PreviewState& state, httplib::Server& server);

}  // namespace prismdrifter
