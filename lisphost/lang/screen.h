// The text screen: where everything a script prints goes, in call order. The language only
// writes to it; what stands behind it (standard output, a capture, a terminal) is set from
// above.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace lisp {

// Writes the whole text to the device before it returns; answers 0, or the errno of the
// write that failed.
using ScreenDevice = int (*)(std::string_view text);
// The device behind the screen; null, or before it is set, standard output through the C
// library.
void setScreenDevice(ScreenDevice device);

using ScreenSink = std::function<void(std::string_view)>;
// Where the text screen goes instead of the device; an empty sink restores the device.
void setScreenSink(ScreenSink sink);
void screenWrite(std::string_view text);
// The errno of the first write of the device that failed, 0 while none did; after one fails,
// the text screen writes nothing more.
int screenWriteError();
// True when nothing, or a line feed, was written last.
bool screenAtLineStart();
// Writes a newline unless the text screen stands at the start of a line.
void freshLine();

// Collects what the text screen shows while it lives.
class ScreenCapture {
  public:
    ScreenCapture();
    ~ScreenCapture();
    ScreenCapture(const ScreenCapture&) = delete;
    ScreenCapture& operator=(const ScreenCapture&) = delete;
    const std::string& text() const { return text_; }
    std::string take();

  private:
    std::string text_;
};

} // namespace lisp
