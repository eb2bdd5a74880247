// Runs the lisphost program for a test on Windows: the arguments quoted as the runtime
// parses a command line, standard input from a file holding the input text, and standard
// output and error into files, read back as text once the program has ended (a Windows
// program's text streams end lines with CR LF; reading them as text gives LF, as on Linux).
#include "tests/lisp/run.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace lisptest {
namespace {

// One argument as the runtime splits a command line: quotes around it, backslashes doubled
// only where a quote follows them.
std::string quoted(const std::string& arg) {
    std::string out = "\"";
    std::size_t slashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++slashes;
            continue;
        }
        out.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
        slashes = 0;
        out += c;
    }
    out.append(slashes * 2, '\\');
    return out + "\"";
}

std::string tempName(const char* what) {
    static std::atomic<int> serial{0};
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    return std::string(dir) + "lisptest-" + std::to_string(GetCurrentProcessId()) + "-" +
           std::to_string(serial++) + "." + what;
}

HANDLE inheritable(const std::string& name, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    return CreateFileA(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, disposition,
                       FILE_ATTRIBUTE_TEMPORARY, nullptr);
}

std::string slurpAndRemove(const std::string& name) {
    std::string text;
    {
        std::ifstream in(name);
        std::ostringstream all;
        all << in.rdbuf();
        text = all.str();
    }
    DeleteFileA(name.c_str());
    return text;
}

} // namespace

std::string program() {
    return LISPHOST_PROGRAM;
}

std::string windowsForm(const std::string& path) {
    std::string win = path;
    for (char& c : win)
        if (c == '/') c = '\\';
    return win;
}

Run lisphost(const std::vector<std::string>& args, const std::string& input,
             const std::string& dir) {
    std::string inName = tempName("in"), outName = tempName("out"), errName = tempName("err");
    {
        std::ofstream in(inName, std::ios::binary);
        in << input;
    }
    HANDLE in = inheritable(inName, GENERIC_READ, OPEN_EXISTING);
    HANDLE out = inheritable(outName, GENERIC_WRITE, CREATE_ALWAYS);
    HANDLE err = inheritable(errName, GENERIC_WRITE, CREATE_ALWAYS);
    std::string commandLine = quoted(program());
    for (const std::string& a : args)
        commandLine += " " + quoted(a);

    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in;
    si.hStdOutput = out;
    si.hStdError = err;
    PROCESS_INFORMATION pi{};
    Run r;
    auto start = [&] {
        return CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                              dir.empty() ? nullptr : dir.c_str(), &si, &pi);
    };
    // Under Wine a start now and then fails while the prefix is still busy; a second try
    // tells that from a program that cannot start.
    bool started = start();
    if (!started) {
        Sleep(200);
        started = start();
    }
    if (started) {
        WaitForSingleObject(pi.hProcess, INFINITE);
        DWORD code = 0;
        if (GetExitCodeProcess(pi.hProcess, &code)) r.status = static_cast<int>(code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    } else {
        r.err = "cannot start " + program() + ": error " + std::to_string(GetLastError());
    }
    CloseHandle(in);
    CloseHandle(out);
    CloseHandle(err);
    DeleteFileA(inName.c_str());
    r.out = slurpAndRemove(outName);
    r.err += slurpAndRemove(errName);
    return r;
}

} // namespace lisptest
