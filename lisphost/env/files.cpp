// Files: text files as FILE values, findfile, and the vl-file and vl-filename functions.
#include "lisphost/env/files.h"
#include "lisphost/env/input.h"
#include "lisphost/lang/ansi.h"
#include "lisphost/lang/builtins.h"
#include "lisphost/lang/printer.h"

#include "lisphost/env/env.h"
#include "lisphost/lang/screen.h"
#include "lisphost/os/system.h"

#include "platform/win32.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

namespace lisp {
namespace {

namespace fs = std::filesystem;

// ---- Text files ----------------------------------------------------------------------------

// How a file's characters stand on disk: in the code page, as Lisp's strings are, or in UTF-8
// (with a byte-order mark in front for utf8-bom), converted as they are read and written.
enum class Encoding { ansi, utf8, utf8Bom };

// A file opened by open, in the runtime's text mode: CR LF on disk is a line feed in Lisp.
struct FileValue final : Object {
    std::FILE* file;
    Encoding encoding;
    FileValue(std::FILE* f, Encoding e) : Object(Kind::Other), file(f), encoding(e) {}
    ~FileValue() override {
        if (file) std::fclose(file);
    }
    std::string typeName() const override { return "FILE"; }
    std::string printed() const override {
        char buf[48];
        std::snprintf(buf, sizeof buf, "#<FILE @%016llx>",
                      static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)));
        return buf;
    }
};

// The open file of a FILE argument.
FileValue& openFileArg(const Value& v) {
    auto* f = is(v, Kind::Other) ? dynamic_cast<FileValue*>(v.get()) : nullptr;
    if (!f || !f->file) badType("streamp", v);
    return *f;
}

// One character of UTF-8 as the code page's byte; a malformed sequence is one '?' for its
// first byte, as the next byte starts over.
int readUtf8(std::FILE* f) {
    int lead = std::fgetc(f);
    if (lead == EOF || lead < 0x80) return lead;
    int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if (more == 0 || lead > 0xF4) return '?';
    char32_t u = static_cast<char32_t>(lead & (0x3F >> more));
    for (int i = 0; i < more; ++i) {
        int c = std::fgetc(f);
        if (c == EOF || (c & 0xC0) != 0x80) {
            if (c != EOF) std::ungetc(c, f);
            return '?';
        }
        u = (u << 6) | static_cast<char32_t>(c & 0x3F);
    }
    return unicodeToAnsi(u);
}

int readByte(FileValue& f) {
    return f.encoding == Encoding::ansi ? std::fgetc(f.file) : readUtf8(f.file);
}

// One character in text mode; EOF at the end.
int readChar(FileValue& f) {
    int c = readByte(f);
    if (c == '\r') {
        int next = std::fgetc(f.file);
        if (next == '\n') return '\n';
        if (next != EOF) std::ungetc(next, f.file);
    }
    return c;
}

Encoding encodingArg(Args a) {
    if (a.size() < 3 || !a[2]) return Encoding::ansi;
    const std::string& name = stringArg(a[2]);
    if (sameFolded(name, "utf8")) return Encoding::utf8;
    if (sameFolded(name, "utf8-bom")) return Encoding::utf8Bom;
    badValue("open encoding", a[2]);
}

// A UTF-8 file's byte-order mark is no text: skipped when reading, written at the start of a
// new utf8-bom file.
void placeByteOrderMark(std::FILE* f, char mode, Encoding encoding) {
    static constexpr char mark[] = "\xEF\xBB\xBF";
    if (encoding == Encoding::ansi) return;
    if (mode == 'r') {
        char head[3];
        std::size_t n = std::fread(head, 1, 3, f);
        if (n != 3 || std::string_view(head, 3) != std::string_view(mark, 3)) std::rewind(f);
        return;
    }
    if (encoding == Encoding::utf8Bom && std::ftell(f) == 0) std::fwrite(mark, 1, 3, f);
}

// The mode in either case, and the encoding of current releases.
Value open_(Args a) {
    std::string name = stringArg(a[0]);
    const std::string& modeText = stringArg(a[1]);
    char mode = modeText.size() == 1 ? static_cast<char>(std::tolower(modeText[0])) : 0;
    if (mode != 'r' && mode != 'w' && mode != 'a') badValue("open mode", a[1]);
    Encoding encoding = encodingArg(a);
    std::string native = nativeName(name);
    if (isDirectory(native)) return nullptr;
    std::FILE* f = std::fopen(native.c_str(), mode == 'r' ? "rb" : mode == 'w' ? "wb" : "ab");
    if (!f) return nullptr;
    if (mode == 'a') std::fseek(f, 0, SEEK_END);
    placeByteOrderMark(f, mode, encoding);
    return make<FileValue>(f, encoding);
}

Value close_(Args a) {
    FileValue& f = openFileArg(a[0]);
    std::fclose(std::exchange(f.file, nullptr));
    return nullptr;
}

// What read-char takes from the keyboard: the rest of the line last typed, its line end
// included.
std::string& keyboardBuffer() {
    static std::string buffer;
    return buffer;
}

Value read_line(Args a) {
    if (a.empty() || !a[0]) {
        std::string& pending = keyboardBuffer();
        if (!pending.empty()) {
            std::string line = pending.substr(0, pending.find('\n'));
            pending.clear();
            return makeStr(line);
        }
        std::optional<std::string> line = readInputLine("");
        if (!line) checkBreak();
        return line ? makeStr(*line) : nullptr;
    }
    FileValue& f = openFileArg(a[0]);
    std::string line;
    int c;
    bool any = false;
    while ((c = readChar(f)) != EOF) {
        any = true;
        if (c == '\n') break;
        line += static_cast<char>(c);
    }
    return any ? makeStr(std::move(line)) : nullptr;
}

Value read_char(Args a) {
    if (a.empty() || !a[0]) {
        std::string& pending = keyboardBuffer();
        if (pending.empty()) {
            std::optional<std::string> line = readInputLine("");
            if (!line) return nullptr;
            pending = *line + "\n";
        }
        auto c = static_cast<unsigned char>(pending.front());
        pending.erase(0, 1);
        return makeInt(c);
    }
    int c = readChar(openFileArg(a[0]));
    return c == EOF ? nullptr : makeInt(c);
}

Value write_line(Args a) {
    const std::string& text = stringArg(a[0]);
    writeText(a.size() > 1 ? a[1] : nullptr, text + "\n");
    return a[0];
}

Value write_char(Args a) {
    std::int32_t code = intArg(a[0]);
    writeText(a.size() > 1 ? a[1] : nullptr, std::string(1, static_cast<char>(code & 0xff)));
    return a[0];
}

// ---- Names --------------------------------------------------------------------------------

Value vl_filename_base(Args a) {
    const std::string& name = stringArg(a[0]);
    std::size_t leaf = leafStart(name), dot = extensionDot(name);
    return makeStr(name.substr(leaf, dot == std::string::npos ? std::string::npos : dot - leaf));
}

Value vl_filename_directory(Args a) {
    const std::string& name = stringArg(a[0]);
    std::size_t leaf = leafStart(name);
    std::string dir = name.substr(0, leaf);
    // The separator before the leaf goes, unless it is a root's only one.
    if (!dir.empty() && (dir.back() == '\\' || dir.back() == '/') && dir.size() > 1 &&
        !(dir.size() == 3 && dir[1] == ':'))
        dir.pop_back();
    return makeStr(dir);
}

Value vl_filename_extension(Args a) {
    const std::string& name = stringArg(a[0]);
    std::size_t dot = extensionDot(name);
    return dot == std::string::npos ? nullptr : makeStr(name.substr(dot));
}

// A name no file has yet: up to five characters of the pattern's base and three digits,
// with the pattern's extension or the one given.
Value vl_filename_mktemp(Args a) {
    std::string pattern = a.size() > 0 && a[0] ? stringArg(a[0]) : "$VL~~";
    std::string dir = a.size() > 1 && a[1] ? stringArg(a[1]) : "";
    std::string ext = a.size() > 2 && a[2] ? stringArg(a[2]) : "";
    std::size_t leaf = leafStart(pattern), dot = extensionDot(pattern);
    if (dir.empty() && leaf > 0) dir = pattern.substr(0, leaf);
    if (dir.empty()) dir = tempPrefix();
    if (dir.back() != '\\' && dir.back() != '/') dir += '\\';
    if (ext.empty() && dot != std::string::npos) ext = pattern.substr(dot);
    if (!ext.empty() && ext[0] != '.') ext = std::string(".") + ext;
    std::string base =
        pattern.substr(leaf, dot == std::string::npos ? std::string::npos : dot - leaf);
    if (base.size() > 5) base.resize(5);
    static int counter = 0;
    for (int tries = 0; tries < 999; ++tries) {
        counter = counter % 999 + 1;
        char digits[8];
        std::snprintf(digits, sizeof digits, "%03d", counter);
        std::string candidate = dir + base + digits + ext;
        if (!pathExists(nativeName(candidate))) return makeStr(windowsName(nativeName(candidate)));
    }
    return nullptr;
}

// ---- Files and directories -----------------------------------------------------------------

Value vl_file_size(Args a) {
    std::string native = nativeName(stringArg(a[0]));
    if (isDirectory(native)) return makeInt(0);
    std::error_code ec;
    std::uintmax_t size = fs::file_size(native, ec);
    if (ec) return nullptr;
    if (size > 2147483647u) return makeReal(static_cast<double>(size));
    return makeInt(static_cast<std::int32_t>(size));
}

Value vl_file_delete(Args a) {
    std::string native = nativeName(stringArg(a[0]));
    if (!isFile(native)) return nullptr;
    std::error_code ec;
    return boolValue(fs::remove(native, ec) && !ec);
}

// Never over a file that exists, as on Windows.
Value vl_file_rename(Args a) {
    std::string from = nativeName(stringArg(a[0])), to = nativeName(stringArg(a[1]));
    if (!pathExists(from) || pathExists(to)) return nullptr;
    std::error_code ec;
    fs::rename(from, to, ec);
    return boolValue(!ec);
}

// Answers the bytes copied; onto an existing file only when appending.
Value vl_file_copy(Args a) {
    std::string from = nativeName(stringArg(a[0])), to = nativeName(stringArg(a[1]));
    bool append = a.size() > 2 && a[2];
    if (!isFile(from) || isDirectory(to) || (!append && pathExists(to))) return nullptr;
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    if (!in || !out) return nullptr;
    std::streamoff copied = 0;
    char buf[65536];
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        out.write(buf, in.gcount());
        copied += in.gcount();
    }
    out.close();
    if (!out) return nullptr;
    return makeInt(static_cast<std::int32_t>(copied));
}

Value vl_file_directory_p(Args a) {
    return boolValue(isDirectory(nativeName(stringArg(a[0]))));
}

Value vl_mkdir(Args a) {
    std::string native = nativeName(stringArg(a[0]));
    std::error_code ec;
    return boolValue(fs::create_directory(native, ec) && !ec);
}

// Names in a directory that match a pattern, as the file search delivers them: directories
// only (-1), files only (1), or both (0, the default).
Value vl_directory_files(Args a) {
    std::string dir = a.size() > 0 && a[0] ? stringArg(a[0]) : ".";
    std::string pattern = a.size() > 1 && a[1] ? stringArg(a[1]) : "*.*";
    std::int32_t which = a.size() > 2 && a[2] ? intArg(a[2]) : 0;
    std::string search = windowsName(fs::absolute(nativeName(dir)).lexically_normal().string());
    if (search.empty() || (search.back() != '\\' && search.back() != '/')) search += '\\';
    search += pattern;
    win32::WIN32_FIND_DATAA data{};
    win32::HANDLE h = win32::FindFirstFileA(search.c_str(), &data);
    if (h == win32::INVALID_HANDLE_VALUE) return nullptr;
    ListBuilder names;
    do {
        bool directory = data.dwFileAttributes & win32::FILE_ATTRIBUTE_DIRECTORY;
        if ((which < 0 && !directory) || (which > 0 && directory)) continue;
        names.add(makeStr(data.cFileName));
    } while (win32::FindNextFileA(h, &data));
    win32::FindClose(h);
    return names.take();
}

// The modification time in local time: (year month weekday day hour minute second
// millisecond), the weekday counted from Sunday as 0. The file search gives it to the
// millisecond on every system.
Value vl_file_systime(Args a) {
    const std::string& name = stringArg(a[0]);
    if (name.find_first_of("*?") != std::string::npos) return nullptr;
    std::string search = windowsName(fs::absolute(nativeName(name)).lexically_normal().string());
    win32::WIN32_FIND_DATAA data{};
    win32::HANDLE h = win32::FindFirstFileA(search.c_str(), &data);
    if (h == win32::INVALID_HANDLE_VALUE) return nullptr;
    win32::FindClose(h);
    constexpr long long unixEpochIn1601Ms = 11644473600000LL;
    long long ms =
        static_cast<long long>((std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32 |
                                data.ftLastWriteTime.dwLowDateTime) /
                               10000) -
        unixEpochIn1601Ms;
    long long seconds = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    std::tm local = lisphost::os::localTime(static_cast<std::time_t>(seconds));
    ListBuilder out;
    for (int v : {local.tm_year + 1900, local.tm_mon + 1, local.tm_wday, local.tm_mday,
                  local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(ms - seconds * 1000)})
        out.add(makeInt(v));
    return out.take();
}

Value foundName(const std::string& native) {
    return makeStr(windowsName(fs::absolute(native).lexically_normal().string()));
}

Value findfile(Args a) {
    std::optional<std::string> found = findOnSupportPath(stringArg(a[0]));
    return found ? foundName(*found) : nullptr;
}

// The trusted locations are the support path's directories: a file that findfile finds
// elsewhere (the current directory, beside the file being loaded) is not answered.
Value findtrustedfile(Args a) {
    std::optional<std::string> found = findOnSupportPath(stringArg(a[0]));
    if (!found) return nullptr;
    fs::path dir = fs::absolute(*found).lexically_normal().parent_path();
    std::error_code ec;
    for (const std::string& trusted : supportDirectories())
        if (fs::equivalent(dir, nativeName(trusted), ec)) return foundName(*found);
    return nullptr;
}

constexpr SubrDef subrs[] = {
    {"open", open_, 2, 3},
    {"close", close_, 1, 1},
    {"read-line", read_line, 0, 1},
    {"read-char", read_char, 0, 1},
    {"write-line", write_line, 1, 2},
    {"write-char", write_char, 1, 2},
    {"findfile", findfile, 1, 1},
    {"findtrustedfile", findtrustedfile, 1, 1},
    {"vl-file-systime", vl_file_systime, 1, 1},
    {"vl-filename-base", vl_filename_base, 1, 1},
    {"vl-filename-directory", vl_filename_directory, 1, 1},
    {"vl-filename-extension", vl_filename_extension, 1, 1},
    {"vl-filename-mktemp", vl_filename_mktemp, 0, 3},
    {"vl-file-size", vl_file_size, 1, 1},
    {"vl-file-delete", vl_file_delete, 1, 1},
    {"vl-file-rename", vl_file_rename, 2, 2},
    {"vl-file-copy", vl_file_copy, 2, 3},
    {"vl-file-directory-p", vl_file_directory_p, 1, 1},
    {"vl-directory-files", vl_directory_files, 0, 3},
    {"vl-mkdir", vl_mkdir, 1, 1},
};

} // namespace

void writeText(const Value& file, std::string_view text) {
    if (!file) {
        lisp::screenWrite(text);
        return;
    }
    FileValue& f = openFileArg(file);
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    if (f.encoding != Encoding::ansi) out = ansiToUtf8(out);
    std::fwrite(out.data(), 1, out.size(), f.file);
}

void defineFileBuiltins() {
    defineSubrs(subrs);
}

} // namespace lisp
