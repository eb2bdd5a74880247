// The reader and the printer: every value read prints in prin1 form as text that reads back
// to the same printed form, and text cut after a line end reads in pieces as it reads whole
// (the command line gives the reader one line at a time).
#include "lisphost/lang/printer.h"
#include "lisphost/lang/reader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void mismatch(const char* what, const std::string& a, const std::string& b) {
    std::fprintf(stderr, "%s:\n  %.400s\n  %.400s\n", what, a.c_str(), b.c_str());
    std::abort();
}

// Each value's prin1 form, then a marker for how the text ended.
std::vector<std::string> readAllOf(lisp::Reader& reader) {
    std::vector<std::string> out;
    for (;;) {
        lisp::Value v;
        lisp::Reader::Status s = reader.next(v);
        if (s != lisp::Reader::Status::Ok) {
            out.push_back(s == lisp::Reader::Status::End ? "<end>"
                          : s == lisp::Reader::Status::Incomplete
                              ? "<incomplete>"
                              : "<error " + reader.error() + ">");
            return out;
        }
        out.push_back(lisp::prin1(v));
        (void)lisp::princ(v);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);

    lisp::Reader whole(text);
    std::vector<std::string> printed = readAllOf(whole);
    for (std::size_t i = 0; i + 1 < printed.size(); ++i) {
        lisp::Reader again(printed[i]);
        lisp::Value v;
        if (again.next(v) != lisp::Reader::Status::Ok) mismatch("unreadable", printed[i], "");
        std::string twice = lisp::prin1(v);
        if (twice != printed[i]) mismatch("printed form reads back otherwise", printed[i], twice);
    }

    // Line by line, as the command line feeds it.
    lisp::Reader lines;
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        std::size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
        lines.append(text.substr(start, end - start));
        start = end;
        for (;;) {
            lisp::Value v;
            lisp::Reader::Status s = lines.next(v);
            if (s == lisp::Reader::Status::Ok) {
                pieces.push_back(lisp::prin1(v));
                continue;
            }
            if (s == lisp::Reader::Status::Error) {
                pieces.push_back("<error " + lines.error() + ">");
                start = text.size(); // the command line drops the rest
            }
            break;
        }
    }
    if (pieces.empty() || pieces.back().rfind("<error", 0) != 0) {
        lisp::Value v;
        lisp::Reader::Status s = lines.next(v);
        pieces.push_back(s == lisp::Reader::Status::End ? "<end>" : "<incomplete>");
    }
    if (pieces != printed) {
        std::string a, b;
        for (const auto& p : printed)
            a += p + " | ";
        for (const auto& p : pieces)
            b += p + " | ";
        mismatch("read in lines otherwise than whole", a, b);
    }
    return 0;
}
