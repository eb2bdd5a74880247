// Registry files on Windows: the system's own registry tool reads and writes them (reg import,
// reg export), so that a file means to lisphost what it means to the system's editor. Unlike
// the Linux store, the system's registry has no transaction around an import: a file that
// the tool refuses part-way may leave the keys before the refused line written.
#include "lisphost/cli/regfile.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <fstream>
#include <iterator>
#include <string_view>

namespace regfile {

namespace {

std::string quoted(const std::string& arg) {
    return "\"" + arg + "\"";
}

std::string tempFile() {
    char dir[MAX_PATH], name[MAX_PATH];
    if (!GetTempPathA(sizeof dir, dir) || !GetTempFileNameA(dir, "reg", 0, name)) return {};
    return name;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs the system's reg tool; its exit status, or -1 when it could not be started. What it
// printed, both streams, is left in `said` without its closing line end.
int runReg(const std::string& arguments, std::string* said) {
    char system[MAX_PATH];
    UINT n = GetSystemDirectoryA(system, sizeof system);
    if (n == 0 || n >= sizeof system) return -1;
    std::string outName = tempFile();
    if (outName.empty()) return -1;
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE out = CreateFileA(outName.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_TEMPORARY, nullptr);
    std::string commandLine = quoted(std::string(system) + "\\reg.exe") + " " + arguments;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = out;
    si.hStdError = out;
    PROCESS_INFORMATION pi{};
    int status = -1;
    if (CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                       nullptr, nullptr, &si, &pi)) {
        WaitForSingleObject(pi.hProcess, INFINITE);
        DWORD code = 0;
        if (GetExitCodeProcess(pi.hProcess, &code)) status = static_cast<int>(code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    CloseHandle(out);
    *said = readAll(outName);
    DeleteFileA(outName.c_str());
    while (!said->empty() && (said->back() == '\n' || said->back() == '\r'))
        said->pop_back();
    return status;
}

std::wstring wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string narrow(std::wstring_view text) {
    if (text.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

} // namespace

bool importFile(const std::string& path, std::vector<std::string>* errors) {
    if (!std::ifstream(path, std::ios::binary)) {
        errors->push_back(path + ": cannot be read");
        return false;
    }
    std::string said;
    int status = runReg("import " + quoted(path), &said);
    if (status == 0) return true;
    errors->push_back(path + ": " +
                      (status < 0     ? std::string("the system's reg tool could not be started")
                       : said.empty() ? "refused by reg import"
                                      : said));
    return false;
}

bool exportKey(const std::string& key, std::string* text, std::string* error) {
    std::string file = tempFile(), said;
    int status =
        file.empty() ? -1 : runReg("export " + quoted(key) + " " + quoted(file) + " /y", &said);
    std::string bytes = status == 0 ? readAll(file) : std::string();
    if (!file.empty()) DeleteFileA(file.c_str());
    if (status != 0) {
        *error = key + ": " + (said.empty() ? std::string("cannot be exported") : said);
        return false;
    }
    // UTF-16 little-endian after its byte-order mark, CR LF line ends.
    std::wstring utf16((bytes.size() / 2), L'\0');
    for (std::size_t i = 0; i < utf16.size(); ++i)
        utf16[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                        static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    if (!utf16.empty() && utf16[0] == 0xFEFF) utf16.erase(0, 1);
    text->clear();
    for (char c : narrow(utf16))
        if (c != '\r') *text += c;
    return true;
}

std::string editorEncoding(const std::string& text) {
    std::string crlf;
    for (char c : text) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    std::string out = "\xFF\xFE";
    for (wchar_t c : wide(crlf)) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>((c >> 8) & 0xFF);
    }
    return out;
}

} // namespace regfile
