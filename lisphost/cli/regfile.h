// Registry files in the text format of the Windows registry editor, so that a user can seed
// the registry store with the keys a script expects and look at what it wrote. They go
// through the registry calls of the platform layer, as the editor goes through the system's.
#pragma once

#include <string>
#include <vector>

namespace regfile {

// Imports a file ("Windows Registry Editor Version 5.00" in UTF-16 with a byte-order mark
// or in UTF-8, or "REGEDIT4") whole, in one transaction, or nothing of it: false with the
// reasons in `errors`, every bad line with its number.
bool importFile(const std::string& path, std::vector<std::string>* errors);

// A key with its values and everything below it, in the editor's format with LF line ends;
// false with the reason when the key cannot be opened.
bool exportKey(const std::string& key, std::string* text, std::string* error);

// The text as the editor writes its files: UTF-16 little-endian with a byte-order mark,
// CR LF line ends.
std::string editorEncoding(const std::string& text);

} // namespace regfile
