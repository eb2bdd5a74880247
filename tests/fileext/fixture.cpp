#include "tests/fileext/fixture.h"

#include "platform/held.h"

#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fileexttest {

std::string lispString(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string windowsForm(const fs::path& native) {
    std::string text = native.string();
    for (char& c : text)
        if (c == '/') c = '\\';
    return "C:" + text;
}

double numberOf(const orbtest::Reply& reply) {
    if (!reply.hasValue) return -1;
    if (lisp::is(reply.value, lisp::Kind::Int)) return lisp::intOf(reply.value);
    if (lisp::is(reply.value, lisp::Kind::Real)) return lisp::realOf(reply.value);
    ADD_FAILURE() << "no number: " << reply.printed();
    return -1;
}

void FileExt::setEnv(const char* name, const char* value) {
    if (value)
        scratch.setEnv(name, value);
    else
        scratch.unsetEnv(name);
}

void FileExt::SetUp() {
    PluginTest::SetUp();
    searches_ = platform::openFileSearches();
    setZone("ORB-1");
    writeFile("a.txt", 100);
    writeFile("b.dat", 40000);
    writeFile("noext", 5);
    writeFile(".hidden", 1);
    writeFile("ro.txt", 1);
    fs::permissions(root / "ro.txt",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::create_directory(root / "sub");
    writeFile("sub/inner.txt", 1);
}

void FileExt::TearDown() {
    EXPECT_EQ(platform::openFileSearches(), searches_) << "file searches left open";
    PluginTest::TearDown();
}

std::string FileExt::native(std::string_view name) const {
    return (root / name).string();
}

std::string FileExt::withRoot(std::string_view args) const {
    std::string text(args);
    for (std::size_t at; (at = text.find("{}")) != std::string::npos;)
        text.replace(at, 2, root.string());
    return text;
}

void FileExt::writeFile(std::string_view name, std::uintmax_t size) const {
    std::ofstream out(root / name, std::ios::binary);
    out << std::string(size, 'x');
    ASSERT_TRUE(out.good()) << name;
}

void FileExt::sparseFile(std::string_view name, std::uintmax_t size) const {
    { std::ofstream create(root / name); }
    fs::resize_file(root / name, size);
}

void FileExt::setModTime(std::string_view name, long long seconds) const {
    struct timespec times[2] = {{static_cast<time_t>(seconds), 0},
                                {static_cast<time_t>(seconds), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, native(name).c_str(), times, 0), 0) << name;
}

} // namespace fileexttest
