// The core module, ORBEL-ADS: where the library was loaded from. Its version function is the
// shared moduleVersion, and orb-print-errno belongs to the error scheme (args/args.h).
#pragma once

namespace core {

int orbel_ads_path();
int orbel_ads_directory();

} // namespace core
