/*
 * Range-checks an orientation tag: 6 stays 6, 0 or 9 becomes 1.
 */
#include "images/orientation.h"

namespace prismdrifter {

int ValidOrientation(int tag) { return tag >= 1 && tag <= 8 ? tag : 1; }

}  // namespace prismdrifter
