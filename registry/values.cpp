// REGISTRY paths, reading and writing: the root prefixes, registry-read and registry-write.
#include "registry/registry.h"

#include "args/args.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace registry {

namespace {

using namespace win32;

// Receives the data of every value read, kept until the next read; the byte after the
// largest value ends a string stored without its terminator.
BYTE valueBuffer[maxStringSize + 1];
// An expandable string before expansion, and the limit of the expanded text, terminator
// included.
constexpr DWORD expandLimit = 256;
char expandCopy[expandLimit + 1];

struct Prefix {
    const char* text; // with its backslash
    HKEY root;
};

const Prefix prefixes[] = {
    {"HKEY_CLASSES_ROOT\\", HKEY_CLASSES_ROOT},
    {"HKCR\\", HKEY_CLASSES_ROOT},
    {"HKEY_CURRENT_USER\\", HKEY_CURRENT_USER},
    {"HKCU\\", HKEY_CURRENT_USER},
    {"HKEY_LOCAL_MACHINE\\", HKEY_LOCAL_MACHINE},
    {"HKLM\\", HKEY_LOCAL_MACHINE},
    {"HKEY_USERS\\", HKEY_USERS},
    {"HKU\\", HKEY_USERS},
};

// The text of a string value read into the buffer: up to its first zero byte, else all of
// its data.
const char* textOf(DWORD size) {
    valueBuffer[size] = 0;
    return reinterpret_cast<const char*>(valueBuffer);
}

// An expandable string after expansion, or nothing when the source or its expansion does not
// fit the limit: a cut text would look like a whole one.
const char* expandedOf(DWORD size) {
    const char* source = textOf(size);
    if (std::strlen(source) > expandLimit) return nullptr;
    std::strcpy(expandCopy, source);
    DWORD count =
        ExpandEnvironmentStringsA(expandCopy, reinterpret_cast<LPSTR>(valueBuffer), expandLimit);
    if (count == 0 || count > expandLimit) return nullptr;
    return reinterpret_cast<const char*>(valueBuffer);
}

void retBytes(DWORD size) {
    struct resbuf *head = nullptr, **tail = &head;
    for (DWORD i = 0; i < size; ++i) {
        struct resbuf* rb = acutNewRb(RTSHORT);
        if (!rb) break;
        rb->resval.rint = static_cast<signed char>(valueBuffer[i]);
        *tail = rb;
        tail = &rb->rbnext;
    }
    if (head)
        acedRetList(head);
    else
        acedRetNil();
    acutRelRb(head);
}

std::int32_t dwordOf(bool bigEndian) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= std::uint32_t{valueBuffer[bigEndian ? 3 - i : i]} << (8 * i);
    return static_cast<std::int32_t>(v);
}

// Sets the result for a value as its type reads.
void retValue(DWORD type, DWORD size) {
    switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
        if (size == 0) return;
        if (const char* text = type == REG_SZ ? textOf(size) : expandedOf(size)) acedRetStr(text);
        return;
    case REG_BINARY: retBytes(size); return;
    case REG_DWORD:
    case REG_DWORD_BIG_ENDIAN:
        // A shorter value has no four bytes to take.
        if (size < 4)
            acedRetNil();
        else
            retInt(dwordOf(type == REG_DWORD_BIG_ENDIAN));
        return;
    default: return;
    }
}

// What registry-write stores for a value: its type and bytes.
struct Data {
    DWORD type = REG_NONE;
    const BYTE* bytes = nullptr;
    DWORD size = 0;
    BYTE scratch[8] = {};
};

void littleEndian(Data& d, std::uint64_t v, DWORD size) {
    for (DWORD i = 0; i < size; ++i)
        d.scratch[i] = static_cast<BYTE>(v >> (8 * i));
    d.bytes = d.scratch;
    d.size = size;
}

// A real that is a whole number from 0 to 4294967295 is a DWORD; any other its double.
void realData(Data& d, double value) {
    std::int64_t whole = 0;
    if (value > -9223372036854775808.0 && value < 9223372036854775808.0)
        whole = static_cast<std::int64_t>(value);
    auto low = static_cast<std::uint32_t>(whole);
    if (static_cast<double>(low) == value) {
        d.type = REG_DWORD;
        littleEndian(d, low, 4);
    } else {
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        d.type = REG_BINARY;
        littleEndian(d, bits, 8);
    }
}

} // namespace

RegPath regSplitPath(const char* path) {
    for (const Prefix& p : prefixes) {
        std::size_t n = std::strlen(p.text);
        if (std::strncmp(path, p.text, n) == 0) return {p.root, path + n};
    }
    return {HKEY_LOCAL_MACHINE, path};
}

bool regCancelled() {
    return acedUsrBrk() != 0;
}

int registry_read() {
    argBegin("(registry-read path key)");
    if (acedUsrBrk()) return RTCAN;
    const char* path = argString(0);
    const char* name = path ? argString(0) : nullptr;
    if (!name) {
        argFail(ERR_NO_STRING);
        return RSERR;
    }
    valueBuffer[0] = 0;
    RegPath where = regSplitPath(path);
    HKEY key;
    if (RegOpenKeyExA(where.root, where.subKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return regCancelled() ? RTCAN : RSRSLT;
    DWORD type = REG_NONE, size = maxStringSize;
    int status = RSRSLT;
    if (RegQueryValueExA(key, name, nullptr, &type, valueBuffer, &size) == ERROR_SUCCESS)
        retValue(type, size);
    else if (regCancelled())
        status = RTCAN;
    else
        acedRetNil();
    RegCloseKey(key);
    return status;
}

int registry_write() {
    argBegin("(registry-write path key value)");
    const char* path = argString(0);
    const char* name = path ? argString(0) : nullptr;
    if (!name) {
        argFail(ERR_NO_STRING);
        return RSERR;
    }
    const struct resbuf* value = argCursor.current;
    Data d;
    switch (value ? value->restype : 0) {
    case RTREAL: realData(d, value->resval.rreal); break;
    case RTSHORT:
        d.type = REG_DWORD;
        littleEndian(d, static_cast<std::uint32_t>(std::int32_t{value->resval.rint}), 4);
        break;
    case RTSTR:
        d.type = REG_SZ;
        d.bytes = reinterpret_cast<const BYTE*>(value->resval.rstring);
        d.size = static_cast<DWORD>(std::strlen(value->resval.rstring) + 1);
        break;
    case RTNIL: break;
    default: argFail(ERR_BAD_TYPE); return RSERR;
    }
    RegPath where = regSplitPath(path);
    HKEY key;
    if (RegOpenKeyExA(where.root, where.subKey, 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS &&
        RegCreateKeyExA(where.root, where.subKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return regCancelled() ? RTCAN : RSERR;
    int status = RSRSLT;
    if (value->restype == RTNIL) {
        if (RegDeleteKeyA(key, name) != ERROR_SUCCESS && regCancelled()) status = RTCAN;
    } else if (RegSetValueExA(key, name, 0, d.type, d.bytes, d.size) == ERROR_SUCCESS) {
        acedRetVal(value);
    } else if (regCancelled()) {
        status = RTCAN;
    } else {
        acedRetNil();
    }
    RegCloseKey(key);
    return status;
}

} // namespace registry
