#include "tests/drawing/session.h"

#include "lisphost/drawing/drawing.h"
#include "lisphost/lang/eval.h"
#include "lisphost/lang/printer.h"
#include "lisphost/lang/reader.h"

namespace drawingtest {

void Session::SetUp() {
    lisp::initBuiltins();
    lisphost::drawing::clear();
}

void Session::TearDown() {
    lisphost::drawing::clear();
}

std::string Session::run(const std::string& text) {
    try {
        lisp::Value last;
        for (const lisp::Value& form : lisp::listItems(lisp::readAll(text)))
            last = lisp::eval(form);
        return lisp::prin1(last);
    } catch (const lisp::Error& e) {
        return "error: " + e.message;
    } catch (const std::exception& e) {
        return std::string("error: ") + e.what();
    }
}

int Session::errnoAfter(const std::string& text) {
    run(text);
    return std::stoi(run("(getvar \"ERRNO\")"));
}

} // namespace drawingtest
