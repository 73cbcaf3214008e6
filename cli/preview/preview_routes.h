// The preview's answers: the page, what it is built from, renders, the input
// and the download, each only for a request that names this server and
// carries the token.
#pragma once

#include "preview/answer.h"
#include "preview/preview_state.h"
#include "preview/request_head.h"

namespace prismdrifter {

Answer Respond(PreviewState& state, const RequestHead& head);

}  // namespace prismdrifter
