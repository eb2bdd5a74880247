// Helpers shared by the Windows API stand-in's sources. Internal to platform/.
#pragma once

#include "platform/native.h"
#include "platform/win32.h"

#include <string_view>

namespace win32 {
// Not exported from the library.
namespace [[gnu::visibility("hidden")]] detail {

// The GetLastError code for a Linux errno value.
DWORD fromLinux(int linuxErr);

// The attribute word of a file whose name (its last component) is `name`.
DWORD attributesOf(const native::FileInfo& info, std::string_view name);

// The formatter would garble this closing comment: it reads the attribute as the name.
// clang-format off
} // namespace detail
// clang-format on
} // namespace win32
