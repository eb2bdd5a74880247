// Registry files: reading the editor's text format into a list of changes, applying them in
// one transaction, and writing a key tree back out.
//
// The store holds the bytes of the ANSI registry calls, which on Linux carry UTF-8 text. A
// file of version 5.00 holds its hex(1), hex(2) and hex(7) data as UTF-16; a REGEDIT4 file,
// and any file that is not valid UTF-8, is taken as Windows-1252 and converted.
#include "lisphost/cli/regfile.h"

#include "lisphost/env/registry.h"
#include "lisphost/lang/value.h"

#include "platform/registry_store.h"
#include "platform/win32.h"

#include <unicode/ucnv.h>
#include <unicode/utf8.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

namespace regfile {

namespace {

using namespace win32;

constexpr std::string_view header5 = "Windows Registry Editor Version 5.00";
constexpr std::string_view header4 = "REGEDIT4";

// ---- Text encodings ------------------------------------------------------------------------

bool validUtf8(std::string_view s) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
    std::int32_t i = 0, n = static_cast<std::int32_t>(s.size());
    while (i < n) {
        UChar32 c;
        U8_NEXT(p, i, n, c);
        if (c < 0) return false;
    }
    return true;
}

std::string convert(const char* to, const char* from, std::string_view in) {
    if (in.empty()) return {};
    UErrorCode err = U_ZERO_ERROR;
    std::int32_t n =
        ucnv_convert(to, from, nullptr, 0, in.data(), static_cast<std::int32_t>(in.size()), &err);
    std::string out(static_cast<std::size_t>(n), '\0');
    err = U_ZERO_ERROR;
    ucnv_convert(to, from, out.data(), n, in.data(), static_cast<std::int32_t>(in.size()), &err);
    return U_SUCCESS(err) || err == U_STRING_NOT_TERMINATED_WARNING ? out : std::string();
}

// Text as the store keeps it: UTF-8, from Windows-1252 when it is not UTF-8 already.
std::string storeText(std::string_view bytes) {
    return validUtf8(bytes) ? std::string(bytes) : convert("UTF-8", "windows-1252", bytes);
}

std::string toUtf16(std::string_view text) {
    return convert("UTF-16LE", validUtf8(text) ? "UTF-8" : "windows-1252", text);
}

std::string fromUtf16(std::string_view bytes) {
    return convert("UTF-8", "UTF-16LE", bytes);
}

// ---- Roots -------------------------------------------------------------------------------

using lisp::RegistryRoot;

// A full key name split into its root and subkey path.
struct KeyName {
    const RegistryRoot* root = nullptr;
    std::string subKey;
};

std::optional<KeyName> splitKey(std::string_view full) {
    std::string_view rest;
    const RegistryRoot* root = lisp::registryRoot(full, rest);
    if (!root) return std::nullopt;
    return KeyName{root, std::string(rest)};
}

// ---- Reading a file ----------------------------------------------------------------------

struct Change {
    enum Kind { openKey, deleteTree, setValue, deleteValue } kind = openKey;
    KeyName key;
    std::string name;
    DWORD type = REG_NONE;
    std::string data;
};

// A quoted text with the editor's escapes (\\ and \"), from the opening quote at `at`; moves
// `at` past the closing quote.
std::optional<std::string> quoted(const std::string& s, std::size_t& at) {
    std::string out;
    for (std::size_t i = at + 1; i < s.size(); ++i) {
        if (s[i] == '"') {
            at = i + 1;
            return out;
        }
        if (s[i] == '\\' && i + 1 < s.size()) ++i;
        out += s[i];
    }
    return std::nullopt;
}

std::optional<std::string> hexBytes(std::string_view list) {
    std::string out;
    std::string item;
    auto flush = [&]() -> bool {
        std::string t = lisp::trimmed(item);
        item.clear();
        if (t.empty() || t.size() > 2 ||
            t.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return false;
        out += static_cast<char>(std::stoi(t, nullptr, 16));
        return true;
    };
    if (lisp::trimmed(list).empty()) return out;
    for (char c : list) {
        if (c == ',') {
            if (!flush()) return std::nullopt;
        } else {
            item += c;
        }
    }
    if (!lisp::trimmed(item).empty() && !flush()) return std::nullopt;
    return out;
}

bool isTextType(DWORD type) {
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// The type and bytes of a value's data text; nothing when it is no data the editor writes.
std::optional<Change> valueData(const std::string& text, bool unicode) {
    Change c;
    c.kind = Change::setValue;
    std::size_t at = 0;
    if (text == "-") {
        c.kind = Change::deleteValue;
        return c;
    }
    if (text.starts_with('"')) {
        auto s = quoted(text, at);
        if (!s || !lisp::trimmed(std::string_view(text).substr(at)).empty()) return std::nullopt;
        c.type = REG_SZ;
        c.data = storeText(*s) + '\0';
        return c;
    }
    if (text.starts_with("dword:")) {
        std::string digits = text.substr(6);
        if (digits.empty() || digits.size() > 8 ||
            digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return std::nullopt;
        auto v = static_cast<std::uint32_t>(std::stoul(digits, nullptr, 16));
        c.type = REG_DWORD;
        for (int i = 0; i < 4; ++i)
            c.data += static_cast<char>(v >> (8 * i));
        return c;
    }
    std::size_t colon = text.find(':');
    if (colon == std::string::npos) return std::nullopt;
    std::string kind = text.substr(0, colon);
    if (kind == "hex") {
        c.type = REG_BINARY;
    } else if (kind.starts_with("hex(") && kind.ends_with(')') && kind.size() > 5 &&
               kind.size() <= 13 &&
               kind.find_first_not_of("0123456789abcdefABCDEF", 4) == kind.size() - 1) {
        c.type = static_cast<DWORD>(std::stoul(kind.substr(4, kind.size() - 5), nullptr, 16));
    } else {
        return std::nullopt;
    }
    auto bytes = hexBytes(std::string_view(text).substr(colon + 1));
    if (!bytes) return std::nullopt;
    if (isTextType(c.type)) {
        if (unicode && bytes->size() % 2) return std::nullopt;
        c.data = unicode ? fromUtf16(*bytes) : storeText(*bytes);
    } else {
        c.data = std::move(*bytes);
    }
    return c;
}

// The file's text as UTF-8, from UTF-16 when it begins with that byte-order mark.
std::string decodeFile(const std::string& raw) {
    if (raw.starts_with("\xFF\xFE")) return fromUtf16(std::string_view(raw).substr(2));
    if (raw.starts_with("\xEF\xBB\xBF")) return raw.substr(3);
    return raw;
}

struct Parsed {
    std::vector<Change> changes;
    std::vector<std::string> errors;
};

Parsed parse(const std::string& path, const std::string& content) {
    Parsed p;
    auto bad = [&](int line, const std::string& why) {
        p.errors.push_back(path + ":" + std::to_string(line) + ": " + why);
    };
    std::vector<std::string> lines;
    for (std::size_t at = 0; at <= content.size();) {
        std::size_t end = content.find('\n', at);
        if (end == std::string::npos) end = content.size();
        std::string line = content.substr(at, end - at);
        if (line.ends_with('\r')) line.pop_back();
        lines.push_back(line);
        at = end + 1;
    }
    std::string first = lines.empty() ? "" : lisp::trimmed(lines[0]);
    bool unicode = first == header5;
    if (!unicode && first != header4) {
        bad(1, "not a registry file: the first line is neither \"" + std::string(header5) +
                   "\" nor \"" + std::string(header4) + "\"");
        return p;
    }
    bool inKey = false;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        int number = static_cast<int>(i) + 1;
        std::string line = lisp::trimmed(lines[i]);
        // A value's hex list goes on over lines that end in a backslash.
        while (line.ends_with('\\') && !line.starts_with('[') && i + 1 < lines.size()) {
            line.pop_back();
            line += lisp::trimmed(lines[++i]);
        }
        if (line.empty() || line.starts_with(';')) continue;
        if (line.starts_with('[')) {
            if (!line.ends_with(']')) {
                bad(number, "a key line that does not end with ]");
                continue;
            }
            std::string inner = line.substr(1, line.size() - 2);
            bool remove = inner.starts_with('-');
            auto key = splitKey(remove ? std::string_view(inner).substr(1) : inner);
            if (!key) {
                bad(number, "unknown root key in " + line);
                continue;
            }
            if (remove && key->subKey.empty()) {
                bad(number, "a root key cannot be deleted");
                continue;
            }
            Change c;
            c.kind = remove ? Change::deleteTree : Change::openKey;
            c.key = *key;
            p.changes.push_back(std::move(c));
            inKey = !remove;
            continue;
        }
        std::string name;
        std::size_t at = 0;
        if (line.starts_with('@')) {
            at = 1;
        } else if (line.starts_with('"')) {
            auto n = quoted(line, at);
            if (!n) {
                bad(number, "a value name without its closing quote");
                continue;
            }
            name = storeText(*n);
        } else {
            bad(number, "neither a key, a value nor a comment");
            continue;
        }
        std::string rest = lisp::trimmed(std::string_view(line).substr(at));
        if (!rest.starts_with('=')) {
            bad(number, "no = after the value name");
            continue;
        }
        auto change = valueData(lisp::trimmed(std::string_view(rest).substr(1)), unicode);
        if (!change) {
            bad(number, "unreadable value data");
            continue;
        }
        if (!inKey) {
            bad(number, "a value outside a key");
            continue;
        }
        change->name = name;
        p.changes.push_back(std::move(*change));
    }
    return p;
}

// ---- Applying the changes ------------------------------------------------------------------

std::string fullName(const KeyName& k) {
    return std::string(k.root->name) + (k.subKey.empty() ? "" : "\\" + k.subKey);
}

// The name of a key's subkey at `index`, however long: a store may hold names longer than
// Windows would let a key be made with.
LONG subkeyName(HKEY key, DWORD index, std::string* name) {
    std::vector<char> buffer(256);
    for (;;) {
        auto size = static_cast<DWORD>(buffer.size());
        LONG rc =
            RegEnumKeyExA(key, index, buffer.data(), &size, nullptr, nullptr, nullptr, nullptr);
        if (rc == static_cast<LONG>(ERROR_MORE_DATA) && size > buffer.size()) {
            buffer.resize(size);
            continue;
        }
        if (rc == ERROR_SUCCESS) name->assign(buffer.data(), size);
        return rc;
    }
}

// An open key on the way down a tree, with its name below the key above it.
struct Level {
    HKEY key;
    std::string name;
};

// Deletes a key and everything below it, deepest first; a missing key is no failure. The
// levels open are held in a list, not on the stack, as a tree may be thousands deep.
LONG deleteTree(HKEY parent, const std::string& subKey) {
    HKEY top;
    LONG rc = RegOpenKeyExA(parent, subKey.c_str(), 0, KEY_READ | KEY_WRITE, &top);
    if (rc == static_cast<LONG>(ERROR_FILE_NOT_FOUND)) return ERROR_SUCCESS;
    if (rc != ERROR_SUCCESS) return rc;
    std::vector<Level> path{{top, subKey}};
    while (!path.empty()) {
        // Each key's first subkey until there is none; then the key goes.
        std::string child;
        rc = subkeyName(path.back().key, 0, &child);
        if (rc == ERROR_SUCCESS) {
            HKEY key;
            rc = RegOpenKeyExA(path.back().key, child.c_str(), 0, KEY_READ | KEY_WRITE, &key);
            if (rc != ERROR_SUCCESS) break;
            path.push_back({key, std::move(child)});
            continue;
        }
        if (rc != static_cast<LONG>(ERROR_NO_MORE_ITEMS)) break;
        Level done = std::move(path.back());
        path.pop_back();
        RegCloseKey(done.key);
        rc = RegDeleteKeyA(path.empty() ? parent : path.back().key, done.name.c_str());
        if (rc != ERROR_SUCCESS) break;
    }
    for (const Level& level : path)
        RegCloseKey(level.key);
    return rc;
}

bool applyChanges(const std::vector<Change>& changes, std::vector<std::string>* errors) {
    HKEY current = nullptr;
    auto refused = [&](const std::string& what, LONG rc) {
        errors->push_back(what + " refused (error " + std::to_string(rc) + ")");
        return false;
    };
    auto body = [&]() -> bool {
        for (const Change& c : changes) {
            LONG rc = ERROR_SUCCESS;
            switch (c.kind) {
            case Change::openKey:
                if (current) RegCloseKey(current);
                current = nullptr;
                rc = RegCreateKeyExA(c.key.root->key, c.key.subKey.c_str(), 0, nullptr,
                                     REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &current,
                                     nullptr);
                if (rc != ERROR_SUCCESS) return refused("creating " + fullName(c.key), rc);
                break;
            case Change::deleteTree:
                rc = deleteTree(c.key.root->key, c.key.subKey);
                if (rc != ERROR_SUCCESS) return refused("deleting " + fullName(c.key), rc);
                break;
            case Change::setValue:
                rc = RegSetValueExA(current, c.name.c_str(), 0, c.type,
                                    reinterpret_cast<const BYTE*>(c.data.data()),
                                    static_cast<DWORD>(c.data.size()));
                if (rc != ERROR_SUCCESS) return refused("setting the value " + c.name, rc);
                break;
            case Change::deleteValue:
                rc = RegDeleteValueA(current, c.name.c_str());
                if (rc != ERROR_SUCCESS && rc != static_cast<LONG>(ERROR_FILE_NOT_FOUND))
                    return refused("deleting the value " + c.name, rc);
                break;
            }
        }
        return true;
    };
    bool ok = platform::registryTransaction(body);
    if (current) RegCloseKey(current);
    if (!ok && errors->empty()) errors->push_back("the registry store did not take the changes");
    return ok;
}

// ---- Writing a key tree ---------------------------------------------------------------------

std::string escaped(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// A string the editor can write between quotes: one line of UTF-8 with one terminator.
bool plainString(std::string_view data) {
    if (data.empty() || data.back() != '\0') return false;
    std::string_view text = data.substr(0, data.size() - 1);
    return text.find_first_of(std::string_view("\0\r\n", 3)) == std::string_view::npos &&
           validUtf8(text);
}

// A hex list, wrapped as the editor wraps it: lines of at most 80 characters.
std::string hexLine(std::string head, std::string_view bytes) {
    std::string out;
    static const char digits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        auto b = static_cast<unsigned char>(bytes[i]);
        std::string item = {digits[b >> 4], digits[b & 15]};
        if (i + 1 < bytes.size()) item += ',';
        // Room for the backslash that continues the line.
        if (head.size() + item.size() + 1 > 80) {
            out += head + "\\\n";
            head = "  ";
        }
        head += item;
    }
    return out + head + "\n";
}

std::string valueLine(const std::string& name, DWORD type, const std::string& data) {
    std::string head = name.empty() ? "@=" : escaped(name) + "=";
    if (type == REG_SZ && plainString(data))
        return head + escaped(std::string_view(data).substr(0, data.size() - 1)) + "\n";
    if (type == REG_DWORD && data.size() == 4) {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= std::uint32_t{static_cast<unsigned char>(data[i])} << (8 * i);
        char text[16];
        std::snprintf(text, sizeof text, "dword:%08x", v);
        return head + text + "\n";
    }
    if (type == REG_BINARY) return hexLine(head + "hex:", data);
    char kind[16];
    std::snprintf(kind, sizeof kind, "hex(%x):", type);
    return hexLine(head + kind, isTextType(type) ? toUtf16(data) : data);
}

// A key's line and its values, then a blank line.
bool writeKey(HKEY key, const std::string& name, std::string* out, std::string* error) {
    *out += "[" + name + "]\n";
    std::vector<char> valueName(16384);
    for (DWORD i = 0;; ++i) {
        DWORD nameSize = static_cast<DWORD>(valueName.size()), type = 0, size = 0;
        LONG rc =
            RegEnumValueA(key, i, valueName.data(), &nameSize, nullptr, &type, nullptr, &size);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        std::string data(size, '\0');
        nameSize = static_cast<DWORD>(valueName.size());
        if (rc == ERROR_SUCCESS)
            rc = RegEnumValueA(key, i, valueName.data(), &nameSize, nullptr, &type,
                               reinterpret_cast<BYTE*>(data.data()), &size);
        if (rc != ERROR_SUCCESS) {
            *error = "reading the values of " + name + " failed (error " + std::to_string(rc) + ")";
            return false;
        }
        data.resize(size);
        *out += valueLine(std::string(valueName.data(), nameSize), type, data);
    }
    *out += "\n";
    return true;
}

// The key and every key below it, each before its subkeys, in their order. The levels open
// are held in a list, not on the stack, as a tree may be thousands deep.
bool writeTree(HKEY top, const std::string& topName, std::string* out, std::string* error) {
    struct Open {
        HKEY key;
        std::size_t nameLength; // of the full name, in `name`
        DWORD next;             // the index of the next subkey to write
    };
    std::string name = topName;
    std::vector<Open> path{{top, name.size(), 0}};
    bool ok = writeKey(top, name, out, error);
    while (ok && !path.empty()) {
        Open& at = path.back();
        name.resize(at.nameLength);
        std::string sub;
        LONG rc = subkeyName(at.key, at.next++, &sub);
        if (rc == ERROR_NO_MORE_ITEMS) {
            if (path.size() > 1) RegCloseKey(at.key); // the top is the caller's
            path.pop_back();
            continue;
        }
        HKEY child;
        if (rc == ERROR_SUCCESS) rc = RegOpenKeyExA(at.key, sub.c_str(), 0, KEY_READ, &child);
        if (rc != ERROR_SUCCESS) {
            *error =
                "reading the subkeys of " + name + " failed (error " + std::to_string(rc) + ")";
            ok = false;
            break;
        }
        name += "\\" + sub;
        path.push_back({child, name.size(), 0});
        ok = writeKey(child, name, out, error);
    }
    for (std::size_t i = 1; i < path.size(); ++i)
        RegCloseKey(path[i].key);
    return ok;
}

} // namespace

bool importFile(const std::string& path, std::vector<std::string>* errors) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        errors->push_back(path + ": cannot be read");
        return false;
    }
    std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Parsed p = parse(path, decodeFile(raw));
    if (!p.errors.empty()) {
        *errors = std::move(p.errors);
        return false;
    }
    return applyChanges(p.changes, errors);
}

bool exportKey(const std::string& key, std::string* text, std::string* error) {
    auto name = splitKey(key);
    if (!name) {
        *error = key + ": unknown root key";
        return false;
    }
    HKEY opened;
    LONG rc = RegOpenKeyExA(name->root->key, name->subKey.c_str(), 0, KEY_READ, &opened);
    if (rc != ERROR_SUCCESS) {
        *error = key + ": " +
                 (rc == static_cast<LONG>(ERROR_FILE_NOT_FOUND)
                      ? std::string("no such key")
                      : "cannot be opened (error " + std::to_string(rc) + ")");
        return false;
    }
    std::string subKey = name->subKey;
    while (subKey.ends_with('\\'))
        subKey.pop_back();
    *text = std::string(header5) + "\n\n";
    bool ok = writeTree(opened, fullName({name->root, subKey}), text, error);
    RegCloseKey(opened);
    return ok;
}

std::string editorEncoding(const std::string& text) {
    std::string crlf;
    for (char c : text) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    return "\xFF\xFE" + convert("UTF-16LE", "UTF-8", crlf);
}

} // namespace regfile
