// What the stand-ins hold on a caller's behalf until it lets go, counted so that a test can
// check that the plug-in let go of everything (as the host's accounting does for records).
// Internal to platform/ and tests.
#pragma once

#include <cstddef>

namespace platform {

// File searches that FindFirstFileA began and FindClose has not ended.
std::size_t openFileSearches();

} // namespace platform
