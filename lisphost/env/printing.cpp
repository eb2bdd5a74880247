// Printing: princ, prin1 and print to the text screen or a FILE value, terpri and prompt.
#include "lisphost/env/env.h"
#include "lisphost/env/files.h"
#include "lisphost/lang/builtins.h"
#include "lisphost/lang/printer.h"
#include "lisphost/lang/screen.h"

namespace lisp {
namespace {

// The optional file argument of the printing functions: nil is the text screen.
Value fileOf(Args a) {
    return a.size() > 1 ? a[1] : nullptr;
}

Value princ_(Args a) {
    if (a.empty()) return quietValue();
    writeText(fileOf(a), princ(a[0]));
    return a[0];
}

Value prin1_(Args a) {
    if (a.empty()) return quietValue();
    writeText(fileOf(a), prin1(a[0]));
    return a[0];
}

Value print(Args a) {
    if (a.empty()) return quietValue();
    writeText(fileOf(a), "\n" + prin1(a[0]) + " ");
    return a[0];
}

Value terpri(Args) {
    screenWrite("\n");
    return nullptr;
}

Value prompt(Args a) {
    screenWrite(stringArg(a[0]));
    return nullptr;
}

constexpr SubrDef subrs[] = {
    {"princ", princ_, 0, 2},  {"prin1", prin1_, 0, 2},  {"print", print, 0, 2},
    {"terpri", terpri, 0, 0}, {"prompt", prompt, 1, 1},
};

} // namespace

void definePrintBuiltins() {
    defineSubrs(subrs);
}

} // namespace lisp
