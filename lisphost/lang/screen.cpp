// The text screen and what stands behind it.
#include "lisphost/lang/screen.h"

#include <cerrno>
#include <cstdio>

namespace lisp {
namespace {

// The fallback device: the C library's standard output, flushed so that the order of the
// screen and of anything a plug-in writes stays the order of the calls.
int writeStdout(std::string_view text) {
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout))
        return errno ? errno : EIO;
    return 0;
}

struct Screen {
    ScreenDevice device = writeStdout;
    ScreenSink sink;
    bool atLineStart = true;
    int writeError = 0; // errno of the first failed write of the device
};

// Never torn down: applications may still print while the process exits.
Screen& screen() {
    static Screen& s = *new Screen;
    return s;
}

} // namespace

void setScreenDevice(ScreenDevice device) {
    screen().device = device ? device : writeStdout;
}

void setScreenSink(ScreenSink sink) {
    screen().sink = std::move(sink);
}

// A write that the device refuses (a full disk) is kept: nothing more is written, and the
// command line ends the run with the reason.
void screenWrite(std::string_view text) {
    if (text.empty()) return;
    Screen& s = screen();
    if (s.sink)
        s.sink(text);
    else if (!s.writeError)
        s.writeError = s.device(text);
    s.atLineStart = text.back() == '\n';
}

int screenWriteError() {
    return screen().writeError;
}

bool screenAtLineStart() {
    return screen().atLineStart;
}

void freshLine() {
    if (!screenAtLineStart()) screenWrite("\n");
}

ScreenCapture::ScreenCapture() {
    setScreenSink([this](std::string_view t) { text_ += t; });
}

ScreenCapture::~ScreenCapture() {
    setScreenSink(nullptr);
}

std::string ScreenCapture::take() {
    std::string t = std::move(text_);
    text_.clear();
    return t;
}

} // namespace lisp
