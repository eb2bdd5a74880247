// The reader: integers (a literal beyond 32 bits reads as a real), reals, strings with
// their escapes, symbols, quote, lists and dotted pairs, and both kinds of comment.
#include "lisphost/lang/reader.h"

#include <algorithm>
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
    while (pos_ < text_.size() || inComment_) {
        if (inComment_) {
            std::size_t end = text_.find("|;", pos_);
            if (end == std::string_view::npos) {
                // The last character may be the bar of the end to come.
                if (text_.size() > pos_ + 1) pos_ = text_.size() - 1;
                return Status::Incomplete;
            }
            pos_ = end + 2;
            inComment_ = false;
            continue;
        }
        char c = text_[pos_];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++pos_;
        } else if (c == ';' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '|') {
            pos_ += 2;
            inComment_ = true;
        } else if (c == ';') {
            // CR alone ends a line as well: files from old systems end their lines so.
            std::size_t end = text_.find_first_of("\r\n", pos_);
            // Cut off by the end, it is read again with the piece that may follow.
            if (end == std::string_view::npos) return Status::End;
            pos_ = end + 1;
        } else {
            break;
        }
    }
    return Status::Ok;
}

// A string may end with the text and go on in the next piece: the characters read so far
// are kept, and an escape cut off by the end is read again whole.
Reader::Status Reader::readString(std::string& text) {
    if (!inString_) {
        ++pos_; // opening quote
        inString_ = true;
        partial_.clear();
    }
    while (pos_ < text_.size()) {
        std::size_t unit = pos_;
        char c = text_[pos_++];
        if (c == '"') {
            inString_ = false;
            text = std::move(partial_);
            partial_.clear();
            return Status::Ok;
        }
        if (c != '\\') {
            partial_ += c;
            continue;
        }
        if (pos_ >= text_.size()) {
            pos_ = unit;
            break;
        }
        char e = text_[pos_++];
        switch (e) {
        case 'n': partial_ += '\n'; break;
        case 'r': partial_ += '\r'; break;
        case 't': partial_ += '\t'; break;
        case 'e': partial_ += '\x1b'; break;
        default:
            if (e >= '0' && e <= '7') {
                int code = e - '0';
                int i = 0;
                for (; i < 2 && pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '7';
                     ++i)
                    code = code * 8 + (text_[pos_++] - '0');
                if (i < 2 && pos_ >= text_.size()) {
                    pos_ = unit;
                    return Status::Incomplete;
                }
                partial_ += static_cast<char>(code);
            } else {
                partial_ += e; // \\ and \" and any other character stand for themselves
            }
        }
    }
    return Status::Incomplete;
}

Reader::Status Reader::lex(Token& tok, std::string& text) {
    text.clear();
    if (inString_) {
        tok = Token::String;
        return readString(text);
    }
    Status s = skipBlanks();
    if (s == Status::End || pos_ >= text_.size()) {
        tok = Token::End;
        return Status::Ok;
    }
    if (s != Status::Ok) return s;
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

// Open lists and quotes wait on open_ for their items; a value read goes to the innermost.
Reader::Status Reader::readValue(Value& out) {
    for (;;) {
        Token tok;
        std::string text;
        if (Status s = lex(tok, text); s != Status::Ok) return s;
        bool tailRead = !open_.empty() && !open_.back().quote && open_.back().haveTail;
        if (tailRead && tok != Token::End && tok != Token::Close)
            return fail("malformed dotted pair");
        Value value;
        switch (tok) {
        case Token::End: return open_.empty() ? Status::End : Status::Incomplete;
        case Token::Open: open_.emplace_back(); continue;
        case Token::Quote: open_.emplace_back().quote = true; continue;
        case Token::Close: {
            if (open_.empty() || open_.back().quote || (open_.back().dotted && !tailRead))
                return fail("extra right paren");
            Frame& f = open_.back();
            if (f.dotted) f.items.dot(std::move(f.tail));
            value = f.items.take();
            open_.pop_back();
            break;
        }
        case Token::Dot:
            if (open_.empty() || open_.back().quote || open_.back().dotted)
                return fail("misplaced dot");
            open_.back().dotted = true;
            continue;
        case Token::String: value = makeStr(std::move(text)); break;
        case Token::Atom: value = parseAtom(text); break;
        }
        for (;;) {
            if (open_.empty()) {
                out = std::move(value);
                return Status::Ok;
            }
            Frame& f = open_.back();
            if (f.quote) {
                value = cons(intern("QUOTE"), cons(std::move(value), nullptr));
                open_.pop_back();
                continue;
            }
            if (f.dotted) {
                f.tail = std::move(value);
                f.haveTail = true;
            } else {
                f.items.add(std::move(value));
            }
            break;
        }
    }
}

Reader::Status Reader::next(Value& out) {
    Status s = readValue(out);
    if (s == Status::Error) {
        open_.clear();
        inString_ = inComment_ = false;
    }
    return s;
}

// What was read is dropped first, so each piece costs its own length (the rest of a
// comment's end or of an escape at most is kept).
void Reader::append(std::string_view more) {
    if (owning_) {
        own_.erase(0, pos_);
    } else {
        own_.assign(text_.substr(std::min(pos_, text_.size())));
        owning_ = true;
    }
    pos_ = 0;
    own_ += more;
    text_ = own_;
}

void Reader::reset() {
    open_.clear();
    inString_ = inComment_ = false;
    partial_.clear();
    own_.clear();
    owning_ = true;
    text_ = own_;
    pos_ = 0;
    error_.clear();
}

bool Reader::midValue() const {
    return !open_.empty() || inString_ || inComment_;
}

int Reader::openLists() const {
    return static_cast<int>(
        std::count_if(open_.begin(), open_.end(), [](const Frame& f) { return !f.quote; }));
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
