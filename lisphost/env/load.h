// Loading Lisp files: (load NAME) over the support path, and the program's own file arguments.
#pragma once

#include "lisphost/lang/toplevel.h"
#include "lisphost/lang/value.h"

#include <string>

namespace lisp {

// Loads a file: every expression is read and evaluated in turn; answers the last value.
// Raises "LOAD failed: ..." when the file cannot be read. The name is a Linux name, as the
// shell gives the program's arguments; without an extension it may be a .lsp file.
Value loadFile(const std::string& name);
// Loads a file as one top-level expression, reporting an error that no handler caught.
Outcome runFile(const std::string& path);

} // namespace lisp
