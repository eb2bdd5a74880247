// The reader: AutoLISP text to values.
#pragma once

#include "lisphost/lang/value.h"

#include <string>
#include <string_view>
#include <vector>

namespace lisp {

// Reads the values of a text one after the other. Text may arrive in pieces (append): a value
// left incomplete is continued where the reader stopped, so reading is linear in the input
// however many pieces it comes in. Nesting is kept on a stack of the reader's own, so any
// depth reads without exhausting the program's stack.
class Reader {
  public:
    enum class Status {
        Ok,         // a value was read
        End,        // nothing but blanks and comments remain
        Incomplete, // the text ends inside a list, a string or a comment
        Error,      // malformed text; error() says why
    };

    explicit Reader(std::string_view text = {}) : text_(text) {}
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // After Incomplete, the next call continues the value begun.
    Status next(Value& out);
    // More text after what was given; the reader keeps its own copy from here on.
    void append(std::string_view more);
    // Forgets the text and any value begun.
    void reset();
    // True while a value has begun and not ended; what is open at the text's end.
    bool midValue() const;
    int openLists() const;
    bool inString() const { return inString_; }
    bool inComment() const { return inComment_; }
    const std::string& error() const { return error_; }

  private:
    enum class Token { End, Open, Close, Quote, Dot, Atom, String };
    struct Frame {
        bool quote = false; // a quote waiting for its value, else an open list
        bool dotted = false, haveTail = false;
        ListBuilder items;
        Value tail;
    };

    Status readValue(Value& out);
    Status skipBlanks();
    Status lex(Token& tok, std::string& text);
    Status readString(std::string& text);
    Status fail(std::string message);

    std::string own_; // the text, once pieces are appended
    std::string_view text_;
    std::size_t pos_ = 0;
    std::vector<Frame> open_;
    bool owning_ = false;
    bool inString_ = false, inComment_ = false;
    std::string partial_; // a string's characters read so far
    std::string error_;
};

// The first value of a text, or of the whole text as the list of its values; both throw
// std::runtime_error on malformed or incomplete text.
Value readOne(std::string_view text);
Value readAll(std::string_view text);

// An atom's value as the reader sees it: an integer, a real or a symbol.
Value parseAtom(std::string_view token);

} // namespace lisp
