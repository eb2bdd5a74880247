// What the environment's file functions share: Lisp file names through the platform's drive
// mapping, the support path that load and findfile search, and the FILE values of open.
#pragma once

#include "lisphost/lang/value.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lisp {

// What a Linux path names, without following a last symbolic link for pathExists; false
// when the system cannot say.
bool pathExists(const std::filesystem::path& native);
bool isFile(const std::filesystem::path& native);
bool isDirectory(const std::filesystem::path& native);

// The Linux path a Lisp file name stands for (Windows or Linux form, through the drive
// mapping). A component that does not exist as written is taken without regard to case when
// its directory holds exactly one such entry.
std::string nativeName(std::string_view name);
// The Windows form of a Linux path, or the path itself when no drive holds it.
std::string windowsName(const std::string& native);

// Where a Lisp file name's leaf starts: after its last `\` or `/`, or after a drive's colon.
// The extension's dot within the leaf, or npos (a leading dot starts no extension); a dot in
// a directory's name, which std::filesystem on Linux sees in a Windows name, is none.
std::size_t leafStart(std::string_view name);
std::size_t extensionDot(std::string_view name);

// The temporary files' directory in Windows form, with its closing `\`.
std::string tempPrefix();
// The entries of ORBEL_SUPPORT, as given.
std::vector<std::string> supportDirectories();

// A file by name: one with a directory part where it says; a bare name in the current
// directory, then in the directories of ORBEL_SUPPORT (`;`-separated), then in those of the
// files being loaded, innermost first. Answers the Linux path.
std::optional<std::string> findOnSupportPath(std::string_view name);

// Marks a file as being loaded for as long as it lives.
class LoadingFile {
  public:
    explicit LoadingFile(const std::string& native);
    ~LoadingFile();
    LoadingFile(const LoadingFile&) = delete;
    LoadingFile& operator=(const LoadingFile&) = delete;
};

// Writes text to a FILE value, or to the text screen for nil; raises "streamp" for anything
// else and for a closed file.
void writeText(const Value& file, std::string_view text);

} // namespace lisp
