#include "tests/support/scratch.h"

#include "platform/settings.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace orbtest {

Scratch::Scratch() : oldCwd_(fs::current_path()) {
    std::string pattern = (fs::temp_directory_path() / "orbel-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = fs::canonical(pattern);
    fs::current_path(root_);
    platform::setSetting("ORBEL_DRIVES", nullptr);
}

Scratch::~Scratch() {
    std::error_code ec;
    fs::current_path(oldCwd_, ec);
    platform::resetSettings();
    for (const auto& [name, value] : oldEnv_) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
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
    ::setenv(name, value.c_str(), 1);
    if (std::string_view(name) == "TZ") ::tzset();
}

void Scratch::unsetEnv(const char* name) {
    remember(name);
    ::unsetenv(name);
    if (std::string_view(name) == "TZ") ::tzset();
}

void Scratch::setSetting(const char* name, const std::string& value) {
    platform::setSetting(name, value.c_str());
}

} // namespace orbtest
