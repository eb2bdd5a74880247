// File names as Lisp gives them: Windows or Linux forms through the platform's drive mapping,
// a component missing as written matched without regard to case, and the support path that
// load and findfile search.
#include "lisphost/env/files.h"

#include "lisphost/lang/value.h"
#include "lisphost/os/system.h"

#include <filesystem>
#include <vector>

namespace lisp {
namespace {

namespace fs = std::filesystem;

// Each component that is missing as written, taken as the one entry of its directory that
// matches it without regard to case; past a component that stays missing, the rest as written.
std::string caseResolved(const std::string& path) {
    if (path.empty()) return path;
    bool trailing = path.back() == '/';
    fs::path in(path), out;
    bool resolving = true;
    for (const fs::path& part : in) {
        if (part.empty()) continue;
        fs::path next = out / part;
        if (resolving && !out.empty() && part != "/" && !pathExists(next)) {
            resolving = false;
            std::error_code ec;
            fs::path only;
            int matches = 0;
            for (fs::directory_iterator it(out, ec), end; !ec && it != end; it.increment(ec))
                if (sameFolded(it->path().filename().string(), part.string())) {
                    only = it->path();
                    ++matches;
                }
            if (matches == 1) {
                next = only;
                resolving = true;
            }
        }
        out = next;
    }
    std::string text = out.string();
    if (trailing && (text.empty() || text.back() != '/')) text += '/';
    return text;
}

bool hasDirectoryPart(std::string_view name) {
    return name.find_first_of("\\/:") != std::string_view::npos;
}

std::vector<std::string>& loadingDirectories() {
    static std::vector<std::string> dirs;
    return dirs;
}

} // namespace

std::size_t leafStart(std::string_view name) {
    std::size_t sep = name.find_last_of("\\/");
    if (sep != std::string_view::npos) return sep + 1;
    return name.size() >= 2 && name[1] == ':' ? 2 : 0;
}

std::size_t extensionDot(std::string_view name) {
    std::size_t leaf = leafStart(name);
    std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos || dot <= leaf ? std::string_view::npos : dot;
}

bool pathExists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

bool isFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

bool isDirectory(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

std::string nativeName(std::string_view name) {
    return caseResolved(lisphost::os::nativeName(name));
}

std::string windowsName(const std::string& native) {
    return lisphost::os::windowsName(native);
}

std::string tempPrefix() {
    std::string win = windowsName(lisphost::os::tempDirectory());
    if (win.empty() || win.back() != '\\') win += '\\';
    return win;
}

std::vector<std::string> supportDirectories() {
    std::vector<std::string> dirs;
    const char* support = lisphost::os::setting("ORBEL_SUPPORT");
    std::string_view rest = support ? support : "";
    while (!rest.empty()) {
        std::size_t semi = rest.find(';');
        std::string_view entry = rest.substr(0, semi);
        if (!entry.empty()) dirs.emplace_back(entry);
        rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
    }
    return dirs;
}

std::optional<std::string> findOnSupportPath(std::string_view name) {
    if (name.empty()) return std::nullopt;
    if (hasDirectoryPart(name)) {
        std::string native = nativeName(name);
        return pathExists(native) ? std::optional<std::string>(native) : std::nullopt;
    }
    std::vector<std::string> candidates{nativeName(name)};
    for (const std::string& dir : supportDirectories())
        candidates.push_back(caseResolved((fs::path(nativeName(dir)) / name).string()));
    const auto& loading = loadingDirectories();
    for (auto it = loading.rbegin(); it != loading.rend(); ++it)
        candidates.push_back(caseResolved((fs::path(*it) / name).string()));
    for (const std::string& c : candidates)
        if (pathExists(c)) return c;
    return std::nullopt;
}

LoadingFile::LoadingFile(const std::string& native) {
    loadingDirectories().push_back(fs::absolute(native).parent_path().string());
}

LoadingFile::~LoadingFile() {
    loadingDirectories().pop_back();
}

} // namespace lisp
