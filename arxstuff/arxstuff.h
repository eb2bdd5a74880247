// ARXSTUFF: the mass properties of a 3D solid of the current drawing. The Release 13 build
// carries only the module's version function.
#pragma once

#include "host/ads.h"

namespace arxstuff {

#if ORBEL_RELEASE >= 14
int orb_massprop();
#endif

} // namespace arxstuff
