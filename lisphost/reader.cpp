// The reader: integers (a literal beyond 32 bits reads as a real), reals, strings with
// their escapes, symbols, quote, lists and dotted pairs, and both kinds of comment.
#include "lisphost/reader.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <stdexcept>

namespace lisp {
namespace {

bool isDelimiter(char c) {
    return std::isspace(static_cast<unsigned char>(c)) || c == '(' || c == ')' || c == '\'' ||
           c == '"' || c == ';';
}

bool allDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// [sign] digits, or [sign] digits "." [digits] / "." digits, each with an optional exponent.
bool isReal(std::string_view s) {
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
    std::size_t e = s.find_first_of("eE");
    std::string_view mant = s.substr(0, e);
    if (e != std::string_view::npos) {
        std::string_view ex = s.substr(e + 1);
        if (!ex.empty() && (ex[0] == '+' || ex[0] == '-')) ex.remove_prefix(1);
        if (!allDigits(ex)) return false;
    }
    std::size_t dot = mant.find('.');
    if (dot == std::string_view::npos) return allDigits(mant);
    std::string_view whole = mant.substr(0, dot), frac = mant.substr(dot + 1);
    if (whole.empty() && frac.empty()) return false;
    return (whole.empty() || allDigits(whole)) && (frac.empty() || allDigits(frac));
}

} // namespace

Value parseAtom(std::string_view token) {
    std::string text(token);
    std::string_view digits = token;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
    if (allDigits(digits)) {
        errno = 0;
        long long n = std::strtoll(text.c_str(), nullptr, 10);
        // Symmetric: -2147483648 reads as a real, as 2147483648 does.
        if (errno == 0 && n >= -std::numeric_limits<std::int32_t>::max() &&
            n <= std::numeric_limits<std::int32_t>::max())
            return makeInt(static_cast<std::int32_t>(n));
        return makeReal(std::strtod(text.c_str(), nullptr));
    }
    if (isReal(token)) return makeReal(std::strtod(text.c_str(), nullptr));
    return intern(token);
}

Reader::Status Reader::fail(std::string message) {
    error_ = std::move(message);
    return Status::Error;
}

Reader::Status Reader::skipBlanks() {
    while (pos_ < text_.size()) {
        char c = text_[pos_];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++pos_;
        } else if (c == ';' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '|') {
            std::size_t end = text_.find("|;", pos_ + 2);
            if (end == std::string_view::npos) return Status::Incomplete;
            pos_ = end + 2;
        } else if (c == ';') {
            std::size_t end = text_.find('\n', pos_);
            pos_ = end == std::string_view::npos ? text_.size() : end + 1;
        } else {
            break;
        }
    }
    return Status::Ok;
}

Reader::Status Reader::readString(std::string& text) {
    ++pos_; // opening quote
    while (pos_ < text_.size()) {
        char c = text_[pos_++];
        if (c == '"') return Status::Ok;
        if (c != '\\') {
            text += c;
            continue;
        }
        if (pos_ >= text_.size()) break;
        char e = text_[pos_++];
        switch (e) {
        case 'n': text += '\n'; break;
        case 'r': text += '\r'; break;
        case 't': text += '\t'; break;
        case 'e': text += '\x1b'; break;
        default:
            if (e >= '0' && e <= '7') {
                int code = e - '0';
                for (int i = 0;
                     i < 2 && pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '7'; ++i)
                    code = code * 8 + (text_[pos_++] - '0');
                text += static_cast<char>(code);
            } else {
                text += e; // \\ and \" and any other character stand for themselves
            }
        }
    }
    return Status::Incomplete;
}

Reader::Status Reader::lex(Token& tok, std::string& text) {
    if (Status s = skipBlanks(); s != Status::Ok) return s;
    text.clear();
    if (pos_ >= text_.size()) {
        tok = Token::End;
        return Status::Ok;
    }
    char c = text_[pos_];
    switch (c) {
    case '(':
        ++pos_;
        tok = Token::Open;
        return Status::Ok;
    case ')':
        ++pos_;
        tok = Token::Close;
        return Status::Ok;
    case '\'':
        ++pos_;
        tok = Token::Quote;
        return Status::Ok;
    case '"': tok = Token::String; return readString(text);
    default: break;
    }
    std::size_t start = pos_;
    while (pos_ < text_.size() && !isDelimiter(text_[pos_]))
        ++pos_;
    text = text_.substr(start, pos_ - start);
    tok = text == "." ? Token::Dot : Token::Atom;
    return Status::Ok;
}

Reader::Status Reader::readList(Value& out) {
    ListBuilder items;
    for (;;) {
        std::size_t before = pos_;
        Token tok;
        std::string text;
        if (Status s = lex(tok, text); s != Status::Ok) return s;
        if (tok == Token::End) return Status::Incomplete;
        if (tok == Token::Close) {
            out = items.take();
            return Status::Ok;
        }
        if (tok == Token::Dot) {
            Value tail;
            if (Status s = readValue(tail); s != Status::Ok)
                return s == Status::End ? Status::Incomplete : s;
            if (Status s = lex(tok, text); s != Status::Ok) return s;
            if (tok == Token::End) return Status::Incomplete;
            if (tok != Token::Close) return fail("malformed dotted pair");
            items.dot(std::move(tail));
            out = items.take();
            return Status::Ok;
        }
        pos_ = before;
        Value item;
        if (Status s = readValue(item); s != Status::Ok)
            return s == Status::End ? Status::Incomplete : s;
        items.add(std::move(item));
    }
}

Reader::Status Reader::readValue(Value& out) {
    Token tok;
    std::string text;
    if (Status s = lex(tok, text); s != Status::Ok) return s;
    switch (tok) {
    case Token::End: return Status::End;
    case Token::Open: return readList(out);
    case Token::Close: return fail("extra right paren");
    case Token::Dot: return fail("misplaced dot");
    case Token::String: out = makeStr(std::move(text)); return Status::Ok;
    case Token::Atom: out = parseAtom(text); return Status::Ok;
    case Token::Quote: {
        Value quoted;
        Status s = readValue(quoted);
        if (s == Status::End) return Status::Incomplete;
        if (s != Status::Ok) return s;
        out = cons(intern("QUOTE"), cons(std::move(quoted), nullptr));
        return Status::Ok;
    }
    }
    return fail("unreadable text");
}

Reader::Status Reader::next(Value& out) {
    std::size_t start = pos_;
    Status s = readValue(out);
    if (s == Status::Incomplete) pos_ = start;
    return s;
}

static void check(Reader::Status s, const Reader& r) {
    if (s == Reader::Status::Incomplete) throw std::runtime_error("incomplete text");
    if (s == Reader::Status::Error) throw std::runtime_error(r.error());
}

Value readOne(std::string_view text) {
    Reader r(text);
    Value v;
    Reader::Status s = r.next(v);
    if (s == Reader::Status::End) throw std::runtime_error("no value in text");
    check(s, r);
    return v;
}

Value readAll(std::string_view text) {
    Reader r(text);
    ListBuilder all;
    for (;;) {
        Value v;
        Reader::Status s = r.next(v);
        if (s == Reader::Status::End) return all.take();
        check(s, r);
        all.add(std::move(v));
    }
}

} // namespace lisp
