#include "tests/support/scratch.h"

#ifdef _WIN32
#include <process.h>
#else
#include "platform/settings.h"
#endif

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace orbtest {

namespace {

#ifdef _WIN32
// The Windows build calls the system itself: there are no stand-ins, hence no settings.
void setPlatformSetting(const char*, const char*) {}
void resetPlatformSettings() {}
void setVariable(const char* name, const char* value) {
    _putenv_s(name, value ? value : "");
}
// The pattern's XXXXXX become the process and a count, until a new directory is made.
bool makeTempDirectory(std::string& pattern) {
    static unsigned serial = 0;
    std::string stem = pattern.substr(0, pattern.size() - 6);
    for (int tries = 0; tries < 100; ++tries) {
        std::string name = stem + std::to_string(_getpid()) + "-" + std::to_string(serial++);
        std::error_code ec;
        if (fs::create_directory(name, ec)) {
            pattern = name;
            return true;
        }
    }
    return false;
}
#else
void setPlatformSetting(const char* name, const char* value) {
    platform::setSetting(name, value);
}
void resetPlatformSettings() {
    platform::resetSettings();
}
void setVariable(const char* name, const char* value) {
    if (value)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
}
bool makeTempDirectory(std::string& pattern) {
    return ::mkdtemp(pattern.data()) != nullptr;
}
#endif

} // namespace

Scratch::Scratch() : oldCwd_(fs::current_path()) {
    std::string pattern = (fs::temp_directory_path() / "orbel-test-XXXXXX").string();
    if (!makeTempDirectory(pattern)) throw std::runtime_error("no scratch directory");
    root_ = fs::canonical(pattern);
    fs::current_path(root_);
    setPlatformSetting("ORBEL_DRIVES", nullptr);
}

Scratch::~Scratch() {
    std::error_code ec;
    fs::current_path(oldCwd_, ec);
    resetPlatformSettings();
    for (const auto& [name, value] : oldEnv_)
        setVariable(name.c_str(), value ? value->c_str() : nullptr);
    if (oldEnv_.contains("TZ")) ::tzset();
    // A test may have taken the owner's rights from what it made.
    for (auto it = fs::recursive_directory_iterator(root_, ec); !ec && it != fs::end(it);
         it.increment(ec))
        if (it->is_directory(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
}

void Scratch::makeFile(const std::string& rel, const std::string& content) {
    fs::create_directories((root_ / rel).parent_path());
    std::ofstream(root_ / rel, std::ios::binary) << content;
}

void Scratch::makeDir(const std::string& rel) {
    fs::create_directories(root_ / rel);
}

std::string Scratch::read(const std::string& rel) const {
    std::ifstream in(root_ / rel, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Scratch::exists(const std::string& rel) const {
    std::error_code ec;
    return fs::exists(root_ / rel, ec);
}

void Scratch::chdir(const std::string& rel) const {
    fs::current_path(root_ / rel);
}

void Scratch::remember(const char* name) {
    if (oldEnv_.contains(name)) return;
    const char* old = std::getenv(name);
    oldEnv_[name] = old ? std::optional<std::string>(old) : std::nullopt;
}

void Scratch::setEnv(const char* name, const std::string& value) {
    remember(name);
    setVariable(name, value.c_str());
    if (std::string_view(name) == "TZ") ::tzset();
}

void Scratch::unsetEnv(const char* name) {
    remember(name);
    setVariable(name, nullptr);
    if (std::string_view(name) == "TZ") ::tzset();
}

void Scratch::setSetting(const char* name, const std::string& value) {
    setPlatformSetting(name, value.c_str());
}

} // namespace orbtest
