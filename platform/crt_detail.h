// Helpers shared by the C-runtime stand-in's sources. Internal to platform/.
#pragma once

#include "platform/crt.h"
#include "platform/native.h"
#include "platform/winpath.h"

#include <optional>
#include <string>

namespace crt {
// Not exported from the library.
namespace [[gnu::visibility("hidden")]] detail {

// Sets the runtime's error number and answers -1, the failure answer of most calls.
int fail(int winErr);
// The Windows runtime's number for a Linux errno value.
int fromLinux(int linuxErr);
// fail() with the number for the system's errno.
int failFromSystem();

// Where a call on `name` acts. Nullopt, with errno 2 set, for a null or empty name, a name
// holding a wildcard, and a name on no mapped drive; for a device name with errno 13 (NUL
// and CON, which are no files) or 2 (the missing devices).
std::optional<winpath::Location> locateName(const char* name);
// The Linux path of locateName().
std::optional<std::string> nativeName(const char* name);

// The status record for a file; `drive` is 0 for A:, `executable` adds the execute bits
// (Windows grants them by extension).
void fillStat(const native::FileInfo& info, int drive, bool executable, struct _stat* out);

// Whether a descriptor that _open handed out, and that is not yet closed, is on this file. The
// Windows runtime opens without delete sharing, so such a file cannot be deleted.
bool openInRuntime(native::FileId file);

// The formatter would garble this closing comment: it reads the attribute as the name.
// clang-format off
} // namespace detail
// clang-format on
} // namespace crt
