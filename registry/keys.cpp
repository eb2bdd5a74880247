// REGISTRY key deletion and enumeration: registry-delete and registry-descendents.
#include "registry/registry.h"

#include "args/args.h"

namespace registry {

namespace {

using namespace win32;

// Receives each subkey name of an enumeration; its size is the length given for every name.
char nameBuffer[maxStringSize];

} // namespace

int registry_delete() {
    argBegin("(registry-delete path key)");
    const char* path = argString(0);
    const char* name = path ? argString(0) : nullptr;
    if (!name) {
        argFail(ERR_NO_STRING);
        return RSERR;
    }
    RegPath where = regSplitPath(path);
    HKEY key;
    if (RegOpenKeyExA(where.root, where.subKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS)
        return regCancelled() ? RTCAN : retBool(false);
    bool deleted = RegDeleteKeyA(key, name) == ERROR_SUCCESS;
    RegCloseKey(key);
    if (!deleted && regCancelled()) return RTCAN;
    return retBool(deleted);
}

int registry_descendents() {
    argBegin("(registry-descendents key)");
    const char* path = argString(0);
    if (!path) {
        argFail(ERR_NO_STRING);
        return RSERR;
    }
    RegPath where = regSplitPath(path);
    HKEY key;
    if (RegOpenKeyExA(where.root, where.subKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return regCancelled() ? RTCAN : retBool(false);
    struct resbuf *head = nullptr, **tail = &head;
    for (DWORD index = 0;; ++index) {
        DWORD length = sizeof nameBuffer;
        FILETIME written;
        LONG rc =
            RegEnumKeyExA(key, index, nameBuffer, &length, nullptr, nullptr, nullptr, &written);
        // A name too long for the buffer is passed over; any other failure ends the list, so
        // that a store gone bad cannot keep the loop going.
        if (rc == ERROR_MORE_DATA) continue;
        if (rc != ERROR_SUCCESS) break;
        if (length == 0) continue;
        struct resbuf* rb = stringRecord(nameBuffer);
        if (!rb) break;
        *tail = rb;
        tail = &rb->rbnext;
    }
    RegCloseKey(key);
    if (head)
        acedRetList(head);
    else
        acedRetNil();
    acutRelRb(head);
    return RSRSLT;
}

} // namespace registry
