// A scratch directory for one test, shared by every suite: made afresh under the system's
// temporary directory, entered, and removed with all it holds at the end, when the process's
// current directory, the environment variables and the platform's settings the test changed
// are put back. Every test starts with the default drives (ORBEL_DRIVES unset).
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace orbtest {

class Scratch {
  public:
    Scratch();
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    // The directory itself, links resolved (it is what the system reports as current).
    const std::filesystem::path& root() const { return root_; }
    std::string native(const std::string& rel) const { return (root_ / rel).string(); }

    void makeFile(const std::string& rel, const std::string& content = "");
    void makeDir(const std::string& rel);
    std::string read(const std::string& rel) const;
    bool exists(const std::string& rel) const;
    void chdir(const std::string& rel = "") const;
    // The environment for the rest of the test; TZ takes effect at once.
    void setEnv(const char* name, const std::string& value);
    void unsetEnv(const char* name);
    // A platform setting (ORBEL_DRIVES ...), as the stand-ins read it.
    void setSetting(const char* name, const std::string& value);

  private:
    void remember(const char* name);

    std::filesystem::path root_;
    std::filesystem::path oldCwd_;
    std::map<std::string, std::optional<std::string>> oldEnv_;
};

} // namespace orbtest
