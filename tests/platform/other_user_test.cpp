// What another user of the machine can do to a user's INI files and registry store, with a
// second, unprivileged user made for the tests: a link planted in a shared directory does not
// turn a write onto a file of ours, and what the stand-ins make under the data home is the
// user's alone. These tests need root, to make that user and act as it; otherwise they are
// skipped.
#include "platform/settings.h"
#include "platform/sys.h"
#include "platform/win32.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>

namespace {

using namespace win32;
namespace fs = std::filesystem;

constexpr const char* testUser = "orbeltest";

struct Who {
    uid_t uid;
    gid_t gid;
};
constexpr Who root{0, 0};

// The second user, made when missing. Tests running at once make it once: they take turns
// under a lock.
std::optional<Who> secondUser(std::string& why) {
    if (::geteuid() != 0) {
        why = "needs root, to make a second user and act as it";
        return std::nullopt;
    }
    int lock = ::open("/tmp/orbel-test-user.lock", O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
        why = std::string("no lock for making the test user: ") + std::strerror(errno);
        if (lock >= 0) ::close(lock);
        return std::nullopt;
    }
    if (!::getpwnam(testUser)) {
        std::string command = std::string("useradd --system --no-create-home --user-group "
                                          "--shell /usr/sbin/nologin ") +
                              testUser + " >/dev/null 2>&1";
        [[maybe_unused]] int status = std::system(command.c_str());
    }
    const struct passwd* pw = ::getpwnam(testUser);
    ::close(lock);
    if (!pw) {
        why = std::string("could not make the user ") + testUser + " (useradd)";
        return std::nullopt;
    }
    return Who{pw->pw_uid, pw->pw_gid};
}

// Runs `step` in a child process as `who`; answers its exit status (or 128 + the signal).
int runAs(Who who, const std::function<int()>& step) {
    pid_t pid = ::fork();
    if (pid == 0) {
        if (who.uid != 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(who.gid) != 0 || ::setuid(who.uid) != 0))
            ::_exit(100);
        ::_exit(step());
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A write as the writer sees it: 0 when it was done, else its last error (255 past that).
int writeEntry(const std::string& file, const char* value) {
    if (WritePrivateProfileStringA("a", "k", value, file.c_str())) return 0;
    DWORD error = GetLastError();
    return error < 255 ? static_cast<int>(error) : 255;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void makeFile(const std::string& path, const std::string& bytes, Who owner) {
    std::ofstream(path, std::ios::binary) << bytes;
    ASSERT_EQ(::chown(path.c_str(), owner.uid, owner.gid), 0) << path;
}

void makeDir(const std::string& path, mode_t mode, Who owner) {
    ASSERT_EQ(::mkdir(path.c_str(), mode), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path; // past the umask
    ASSERT_EQ(::chown(path.c_str(), owner.uid, owner.gid), 0) << path;
}

std::set<std::string> namesIn(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

mode_t permissions(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A shared directory as /tmp is, sticky and writable by all, which the other user can reach
// (a scratch directory is its maker's alone); removed with all it holds at the end.
class OtherUser : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        std::optional<Who> user = secondUser(why);
        if (!user) GTEST_SKIP() << why;
        other = *user;
        char pattern[] = "/tmp/orbel-shared-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        shared = pattern;
        ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    }
    void TearDown() override {
        sys::restoreAll();
        platform::resetSettings();
        std::error_code ec;
        if (!shared.empty()) fs::remove_all(shared, ec);
    }
    std::string in(const std::string& rel) const { return shared + "/" + rel; }

    Who other{};
    std::string shared;
};

// ---- Links ---------------------------------------------------------------------------------

// The kernel's rule for links in a sticky directory that all may write: a link is followed
// only when it is the writer's own or the directory owner's. Elsewhere any link is followed.
struct LinkCase {
    const char* name;
    mode_t dirMode;    // of the directory that holds the link (owned by root)
    bool otherLinks;   // the link is the other user's, else root's
    bool otherWrites;  // the writer is the other user, else root
    bool linkOnTheWay; // the link is to the target's directory, not to the file
    bool followed;
};

void PrintTo(const LinkCase& c, std::ostream* os) {
    *os << c.name;
}

class Links : public OtherUser, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(Links, FollowedOnlyAsTheKernelWould) {
    const LinkCase& c = GetParam();
    Who linker = c.otherLinks ? other : root;
    Who writer = c.otherWrites ? other : root;
    // The writer's own file, in a directory of its own, and the directory with the link.
    makeDir(in("own"), 0755, writer);
    makeFile(in("own/target.ini"), "[a]\r\nk=old\r\n", writer);
    makeDir(in("links"), c.dirMode, root);
    std::string link = in(c.linkOnTheWay ? "links/d" : "links/t.ini");
    ASSERT_EQ(
        ::symlink(c.linkOnTheWay ? in("own").c_str() : in("own/target.ini").c_str(), link.c_str()),
        0);
    ASSERT_EQ(::lchown(link.c_str(), linker.uid, linker.gid), 0);

    std::string name = in(c.linkOnTheWay ? "links/d/target.ini" : "links/t.ini");
    int answer = runAs(writer, [&] { return writeEntry(name, "new"); });

    EXPECT_EQ(answer, c.followed ? 0 : int(ERROR_ACCESS_DENIED));
    EXPECT_EQ(readFile(in("own/target.ini")), c.followed ? "[a]\r\nk=new\r\n" : "[a]\r\nk=old\r\n");
    EXPECT_TRUE(fs::is_symlink(link)) << "the link stays";
    EXPECT_EQ(namesIn(in("links")), (std::set<std::string>{fs::path(link).filename().string()}));
    EXPECT_EQ(namesIn(in("own")), (std::set<std::string>{"target.ini"}));
}

INSTANTIATE_TEST_SUITE_P(
    OtherUser, Links,
    ::testing::ValuesIn(std::vector<LinkCase>{
        {"AnotherUsersLinkInASharedDirectory", 01777, true, false, false, false},
        {"AnotherUsersLinkOnTheWay", 01777, true, false, true, false},
        {"OwnLinkInASharedDirectory", 01777, true, true, false, true},
        {"DirectoryOwnersLinkInASharedDirectory", 01777, false, true, false, true},
        {"AnotherUsersLinkInADirectoryWithoutStickyBit", 0777, true, false, false, true},
        {"AnotherUsersLinkInAStickyDirectoryOthersCannotWrite", 01755, true, false, false, true},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// ---- What is the user's alone --------------------------------------------------------------

// Whether the other user can open the file for reading or list the directory.
int otherCanRead(Who other, const std::string& path) {
    return runAs(other, [&] {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return errno == EACCES ? 0 : 2;
        ::close(fd);
        return 1;
    });
}

void storeSecret(const char* name) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Secrets", 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>("hunter2"), 8),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

std::string readSecret(const char* name) {
    char data[64] = {};
    DWORD size = sizeof data;
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Secrets", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "<no key>";
    LONG rc = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? data : "<no value>";
}

// The umask of most sessions, which leaves files and directories readable by all.
class Umask {
  public:
    Umask() : old_(::umask(022)) {}
    ~Umask() { ::umask(old_); }

  private:
    mode_t old_;
};

// Whoever makes the data home's directories first, an INI write or the registry, makes them
// the user's alone; the store is the user's alone even in a directory that others may read.
TEST_F(OtherUser, DataDirectoriesAndStoreAreTheUsersOwn) {
    Umask umask;
    for (bool iniFirst : {true, false}) {
        SCOPED_TRACE(iniFirst ? "an INI write first" : "the registry first");
        std::string data = in(iniFirst ? "ini-first" : "registry-first");
        platform::setSetting("ORBEL_WINDIR", nullptr);
        platform::setSetting("ORBEL_REGISTRY", nullptr);
        platform::setSetting("XDG_DATA_HOME", data.c_str());
        auto ini = [] { ASSERT_EQ(writeEntry("t.ini", "v"), 0); };
        if (iniFirst) ini();
        storeSecret("password");
        if (!iniFirst) ini();

        for (const char* dir : {"", "/orbel", "/orbel/windows"})
            EXPECT_EQ(permissions(data + dir), 0700u) << data + dir;
        std::string store = data + "/orbel/registry.sqlite3";
        EXPECT_EQ(permissions(store), 0600u);
        // Even where an older version left the directories open to all.
        for (const char* dir : {"", "/orbel", "/orbel/windows"})
            ASSERT_EQ(::chmod((data + dir).c_str(), 0755), 0);
        EXPECT_EQ(otherCanRead(other, store), 0) << "the other user read the store";
        for (const char* journal : {"-wal", "-shm"})
            if (fs::exists(store + journal)) {
                EXPECT_EQ(permissions(store + journal), 0600u) << journal;
                EXPECT_EQ(otherCanRead(other, store + journal), 0) << journal;
            }
    }
}

// A store that others may read, made before stores were made private, is narrowed to its
// owner when it is next opened, and still holds what it held.
TEST_F(OtherUser, StoreThatOthersMayReadIsNarrowed) {
    std::string store = in("store/registry.sqlite3");
    makeDir(in("store"), 0755, root);
    platform::setSetting("ORBEL_REGISTRY", store.c_str());
    storeSecret("password");
    // Opening another store closes this one, which then has no journal files.
    platform::setSetting("ORBEL_REGISTRY", in("store/elsewhere.sqlite3").c_str());
    EXPECT_EQ(readSecret("password"), "<no key>");
    ASSERT_EQ(::chmod(store.c_str(), 0644), 0);
    ASSERT_EQ(otherCanRead(other, store), 1) << "the test's store is not open to others";

    platform::setSetting("ORBEL_REGISTRY", store.c_str());
    EXPECT_EQ(readSecret("password"), "hunter2");
    EXPECT_EQ(permissions(store), 0600u);
    EXPECT_EQ(otherCanRead(other, store), 0);
}

// ---- A store that cannot be narrowed -------------------------------------------------------

// One line on standard error names it, however often it is opened; it still serves.
TEST(PrivateStore, ThatCannotBeNarrowedIsNamedOnce) {
    orbtest::Scratch dir;
    std::string store = dir.native("registry.sqlite3");
    std::string elsewhere = dir.native("elsewhere.sqlite3");
    platform::setSetting("ORBEL_REGISTRY", store.c_str());
    storeSecret("password");
    platform::setSetting("ORBEL_REGISTRY", elsewhere.c_str());
    readSecret("password");
    ASSERT_EQ(::chmod(store.c_str(), 0644), 0);

    ASSERT_TRUE(sys::fail("chmod", 1, EPERM, sys::fromThenOn));
    ::testing::internal::CaptureStderr();
    for (int i = 0; i < 2; ++i) {
        platform::setSetting("ORBEL_REGISTRY", store.c_str());
        EXPECT_EQ(readSecret("password"), "hunter2");
        platform::setSetting("ORBEL_REGISTRY", elsewhere.c_str());
        readSecret("password");
    }
    std::string said = ::testing::internal::GetCapturedStderr();
    sys::restoreAll();
    EXPECT_EQ(said, "orbel: registry store " + store +
                        ": others may read it, and it cannot be made private (" +
                        std::strerror(EPERM) + ")\n");
    EXPECT_EQ(permissions(store), 0644u);
}

} // namespace
