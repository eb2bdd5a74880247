// The reader: AutoLISP text to values.
#pragma once

#include "lisphost/value.h"

#include <string>
#include <string_view>

namespace lisp {

class Reader {
  public:
    enum class Status {
        Ok,         // a value was read
        End,        // nothing but blanks and comments remain
        Incomplete, // the text ends inside a list, a string or a comment
        Error,      // malformed text; error() says why
    };

    explicit Reader(std::string_view text) : text_(text) {}

    Status next(Value& out);
    const std::string& error() const { return error_; }
    std::size_t offset() const { return pos_; }

  private:
    enum class Token { End, Open, Close, Quote, Dot, Atom, String };

    Status readValue(Value& out);
    Status readList(Value& out);
    Status skipBlanks();
    Status lex(Token& tok, std::string& text);
    Status readString(std::string& text);
    Status fail(std::string message);

    std::string_view text_;
    std::size_t pos_ = 0;
    std::string error_;
};

// The first value of a text, or of the whole text as the list of its values; both throw
// std::runtime_error on malformed or incomplete text.
Value readOne(std::string_view text);
Value readAll(std::string_view text);

// An atom's value as the reader sees it: an integer, a real or a symbol.
Value parseAtom(std::string_view token);

} // namespace lisp
