// ORBLOCAL-ADS: the Windows code pages and locale identifiers in force, and the user locale's
// conventions by name (Windows locale items and the runtime's numeric and monetary ones).
#pragma once

namespace locale {

// ---- Handlers, in function-table order ---------------------------------------------------

int orb_sys_codepage();
int orb_sys_oemcp();
int orb_sys_locale();
int orb_user_locale();
int orb_get_locale_info();

} // namespace locale
