// The registry as Lisp sees it (vl-registry-read, -write, -delete, -descendents), over the
// same store as the plug-in's registry functions.
#include "lisphost/env/registry.h"
#include "lisphost/env/env.h"
#include "lisphost/lang/builtins.h"

#include "platform/win32.h"

#include <cctype>
#include <string>
#include <vector>

namespace lisp {
namespace {

using win32::DWORD;
using win32::HKEY;

const RegistryRoot roots[] = {
    {"HKEY_CLASSES_ROOT", "HKCR", win32::HKEY_CLASSES_ROOT},
    {"HKEY_CURRENT_USER", "HKCU", win32::HKEY_CURRENT_USER},
    {"HKEY_LOCAL_MACHINE", "HKLM", win32::HKEY_LOCAL_MACHINE},
    {"HKEY_USERS", "HKU", win32::HKEY_USERS},
};

// A key's path: a root's name, then the subkey path below it.
bool splitKey(const std::string& path, HKEY& root, std::string& subKey) {
    std::string_view rest;
    const RegistryRoot* r = registryRoot(path, rest);
    if (!r) return false;
    root = r->key;
    subKey = rest;
    while (!subKey.empty() && subKey.back() == '\\')
        subKey.pop_back();
    return true;
}

// An open key, closed when it goes.
class Key {
  public:
    Key() = default;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key() {
        if (key_) win32::RegCloseKey(key_);
    }
    bool open(const std::string& path, win32::REGSAM access) {
        HKEY root;
        std::string sub;
        if (!splitKey(path, root, sub)) return false;
        return win32::RegOpenKeyExA(root, sub.c_str(), 0, access, &key_) == win32::ERROR_SUCCESS;
    }
    bool create(const std::string& path) {
        HKEY root;
        std::string sub;
        if (!splitKey(path, root, sub)) return false;
        return win32::RegCreateKeyExA(root, sub.c_str(), 0, nullptr, win32::REG_OPTION_NON_VOLATILE,
                                      win32::KEY_WRITE, nullptr, &key_,
                                      nullptr) == win32::ERROR_SUCCESS;
    }
    HKEY get() const { return key_; }

  private:
    HKEY key_ = nullptr;
};

// The value name argument: absent or nil is the key's default value.
std::string valueNameArg(Args a, std::size_t at) {
    return a.size() > at && a[at] ? stringArg(a[at]) : std::string();
}

std::string textOf(const std::vector<win32::BYTE>& data) {
    std::string s(data.begin(), data.end());
    if (std::size_t nul = s.find('\0'); nul != std::string::npos) s.resize(nul);
    return s;
}

// Strings as strings, DWORDs as integers, string lists as lists of strings, anything else
// as its bytes.
Value valueOf(DWORD type, const std::vector<win32::BYTE>& data) {
    switch (type) {
    case win32::REG_SZ:
    case win32::REG_EXPAND_SZ: return makeStr(textOf(data));
    case win32::REG_DWORD:
        if (data.size() >= 4)
            return makeInt(static_cast<std::int32_t>(data[0] | data[1] << 8 | data[2] << 16 |
                                                     static_cast<std::uint32_t>(data[3]) << 24));
        break;
    case win32::REG_MULTI_SZ: {
        ListBuilder out;
        std::string s(data.begin(), data.end());
        std::size_t start = 0;
        while (start < s.size()) {
            std::size_t nul = s.find('\0', start);
            std::string item = s.substr(start, nul - start);
            if (item.empty()) break;
            out.add(makeStr(item));
            if (nul == std::string::npos) break;
            start = nul + 1;
        }
        return out.take();
    }
    default: break;
    }
    ListBuilder bytes;
    for (win32::BYTE b : data)
        bytes.add(makeInt(b));
    return bytes.take();
}

Value vl_registry_read(Args a) {
    Key key;
    if (!key.open(stringArg(a[0]), win32::KEY_QUERY_VALUE)) return nullptr;
    std::string name = valueNameArg(a, 1);
    DWORD type = 0, size = 0;
    if (win32::RegQueryValueExA(key.get(), name.c_str(), nullptr, &type, nullptr, &size) !=
        win32::ERROR_SUCCESS)
        return nullptr;
    std::vector<win32::BYTE> data(size);
    if (win32::RegQueryValueExA(key.get(), name.c_str(), nullptr, &type, data.data(), &size) !=
        win32::ERROR_SUCCESS)
        return nullptr;
    data.resize(size);
    return valueOf(type, data);
}

// A string is stored as REG_SZ, an integer as REG_DWORD; no data stores an empty string.
Value vl_registry_write(Args a) {
    std::string name = valueNameArg(a, 1);
    Value data = a.size() > 2 ? a[2] : makeStr("");
    if (data && !is(data, Kind::Str) && !is(data, Kind::Int)) badType("stringp", data);
    Key key;
    if (!key.create(stringArg(a[0]))) return nullptr;
    win32::LONG status;
    if (is(data, Kind::Int)) {
        auto v = static_cast<std::uint32_t>(intOf(data));
        win32::BYTE bytes[4] = {static_cast<win32::BYTE>(v), static_cast<win32::BYTE>(v >> 8),
                                static_cast<win32::BYTE>(v >> 16),
                                static_cast<win32::BYTE>(v >> 24)};
        status = win32::RegSetValueExA(key.get(), name.c_str(), 0, win32::REG_DWORD, bytes, 4);
    } else {
        std::string text = data ? strOf(data) : std::string();
        status = win32::RegSetValueExA(key.get(), name.c_str(), 0, win32::REG_SZ,
                                       reinterpret_cast<const win32::BYTE*>(text.c_str()),
                                       static_cast<DWORD>(text.size() + 1));
        if (!data) data = makeStr("");
    }
    return status == win32::ERROR_SUCCESS ? data : nullptr;
}

// With a value name, that value; without, the key itself, which must have no subkeys.
Value vl_registry_delete(Args a) {
    const std::string& path = stringArg(a[0]);
    if (a.size() > 1 && a[1]) {
        Key key;
        if (!key.open(path, win32::KEY_SET_VALUE)) return nullptr;
        return boolValue(win32::RegDeleteValueA(key.get(), stringArg(a[1]).c_str()) ==
                         win32::ERROR_SUCCESS);
    }
    HKEY root;
    std::string sub;
    if (!splitKey(path, root, sub) || sub.empty()) return nullptr;
    return boolValue(win32::RegDeleteKeyA(root, sub.c_str()) == win32::ERROR_SUCCESS);
}

// The names of the key's subkeys, or of its values when the second argument is not nil.
Value vl_registry_descendents(Args a) {
    bool values = a.size() > 1 && a[1];
    Key key;
    if (!key.open(stringArg(a[0]), values ? win32::KEY_QUERY_VALUE : win32::KEY_ENUMERATE_SUB_KEYS))
        return nullptr;
    ListBuilder names;
    std::vector<char> buffer(256);
    for (DWORD index = 0;;) {
        DWORD size = static_cast<DWORD>(buffer.size());
        win32::LONG status = values ? win32::RegEnumValueA(key.get(), index, buffer.data(), &size,
                                                           nullptr, nullptr, nullptr, nullptr)
                                    : win32::RegEnumKeyExA(key.get(), index, buffer.data(), &size,
                                                           nullptr, nullptr, nullptr, nullptr);
        if (status == win32::ERROR_MORE_DATA) {
            buffer.resize(size > buffer.size() ? size : buffer.size() * 2);
            continue;
        }
        if (status != win32::ERROR_SUCCESS) break;
        names.add(makeStr(std::string(buffer.data(), size)));
        ++index;
    }
    return names.take();
}

constexpr SubrDef subrs[] = {
    {"vl-registry-read", vl_registry_read, 1, 2},
    {"vl-registry-write", vl_registry_write, 1, 3},
    {"vl-registry-delete", vl_registry_delete, 1, 2},
    {"vl-registry-descendents", vl_registry_descendents, 1, 2},
};

} // namespace

const RegistryRoot* registryRoot(std::string_view path, std::string_view& rest) {
    std::size_t sep = path.find('\\');
    std::string_view first = path.substr(0, sep);
    for (const RegistryRoot& r : roots)
        if (sameFolded(first, r.name) || sameFolded(first, r.shortName)) {
            rest = sep == std::string_view::npos ? std::string_view() : path.substr(sep + 1);
            return &r;
        }
    return nullptr;
}

void defineRegistryBuiltins() {
    defineSubrs(subrs);
}

} // namespace lisp
