// The top level: running expressions as the command line does, and evaluating a text.
#include "lisphost/lang/toplevel.h"

#include "lisphost/lang/eval.h"
#include "lisphost/lang/printer.h"
#include "lisphost/lang/reader.h"
#include "lisphost/lang/screen.h"

namespace lisp {
namespace {

// Raises the reader's complaint about a text, as AutoLISP words it.
[[noreturn]] void badInput(const Reader& reader, Reader::Status status) {
    if (status == Reader::Status::Incomplete) raise("malformed list on input");
    raise(reader.error() + " on input");
}

} // namespace

Outcome runGuarded(const std::function<Value()>& step, Echo echo) {
    try {
        setLastResultVoid(false);
        Value v = step();
        if (echo != Echo::None && !lastResultVoid() && v != quietValue()) {
            if (echo == Echo::OwnLine) freshLine();
            screenWrite(prin1(v) + "\n");
        }
        return Outcome::Ok;
    } catch (const Error& e) {
        freshLine();
        screenWrite("; error: " + e.message + "\n");
        return e.message == quitAbort ? Outcome::Quit : Outcome::Error;
    } catch (const Handled&) {
        return Outcome::Handled;
    }
}

Outcome runForm(const Value& form, bool echo) {
    return runForm(form, echo ? Echo::OwnLine : Echo::None);
}

Outcome runForm(const Value& form, Echo echo) {
    return runGuarded([&] { return eval(form); }, echo);
}

Outcome runText(std::string_view text, bool echo) {
    Reader reader(text);
    for (;;) {
        Value form;
        Reader::Status s = reader.next(form);
        if (s == Reader::Status::End) return Outcome::Ok;
        beginExpression();
        Outcome o = s == Reader::Status::Ok ? runForm(form, echo)
                                            : runGuarded([&]() -> Value { badInput(reader, s); },
                                                         echo ? Echo::OwnLine : Echo::None);
        if (o != Outcome::Ok) return o;
    }
}

Value evalSource(std::string_view source) {
    Reader reader(source);
    Value last;
    for (;;) {
        Value form;
        Reader::Status s = reader.next(form);
        if (s == Reader::Status::End) return last;
        if (s != Reader::Status::Ok) badInput(reader, s);
        last = eval(form);
    }
}

} // namespace lisp
