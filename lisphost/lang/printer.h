// Values in AutoLISP's printed forms.
#pragma once

#include "lisphost/lang/value.h"

#include <string>

namespace lisp {

// prin1: strings quoted, with escapes. princ: strings raw.
std::string prin1(const Value& v);
std::string princ(const Value& v);

// A real as AutoLISP prints it: six significant digits, ".0" kept on whole values and a
// three-digit exponent (2.0, 0.333333, 4.29497e+009).
std::string formatReal(double v);

} // namespace lisp
