// The platform's settings, each taken from the environment at its first use.
#include "platform/settings.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>

namespace platform {
namespace {

struct Store {
    std::mutex lock;
    std::map<std::string, std::optional<std::string>> values; // a name read or set once
    unsigned generation = 0;
};

Store& store() {
    static Store* s = new Store; // lives as long as the process: stand-ins ask until the end
    return *s;
}

std::optional<std::string> fromEnvironment(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
}

} // namespace

const char* setting(const char* name) {
    Store& s = store();
    std::lock_guard guard(s.lock);
    auto it = s.values.find(name);
    if (it == s.values.end()) it = s.values.emplace(name, fromEnvironment(name)).first;
    return it->second ? it->second->c_str() : nullptr;
}

void setSetting(const char* name, const char* value) {
    Store& s = store();
    std::lock_guard guard(s.lock);
    s.values[name] = value ? std::optional<std::string>(value) : std::nullopt;
    ++s.generation;
}

void resetSettings() {
    Store& s = store();
    std::lock_guard guard(s.lock);
    for (auto& [name, value] : s.values)
        value = fromEnvironment(name);
    ++s.generation;
}

unsigned settingsGeneration() {
    Store& s = store();
    std::lock_guard guard(s.lock);
    return s.generation;
}

std::optional<std::string> dataHome() {
    const char* data = setting("XDG_DATA_HOME");
    if (data && data[0] == '/') return data;
    const char* home = setting("HOME");
    if (home && *home) return std::string(home) + "/.local/share";
    return std::nullopt;
}

std::optional<std::string> windowsDirectory() {
    if (const char* dir = setting("ORBEL_WINDIR"); dir && *dir) return dir;
    std::optional<std::string> data = dataHome();
    return data ? std::optional(*data + "/orbel/windows") : std::nullopt;
}

} // namespace platform
