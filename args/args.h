// Arguments, errors and results: the library-wide argument cursor and its typed readers,
// the error codes with their reports, and the helpers that return numbers in the
// narrowest AutoLISP type.
#pragma once

#include "host/ads.h"

#include <cstdint>

// ---- Argument cursor -------------------------------------------------------------------

// The reading position in the running call's arguments. Handlers that walk a list
// themselves move `current` and count `number` up.
struct ArgCursor {
    struct resbuf* current; // the record the next reader looks at; the host's
    std::int32_t number;    // 1-based number of that argument
    char usage[124];        // the running function's usage text, cut to fit; read only
};
extern ArgCursor argCursor;

// Opens the cursor for the running call and presets the void result. The usage text is the
// function's own constant text: one that stays as it is for as long as the library is loaded.
void argBegin(const char* usage);

// Each reader takes one argument: 1 when it did, 0 when it did not (the cursor stays).
// With quiet nonzero the reader does not report its failure.
int argShort(std::int32_t* out, int quiet);
int argLong(std::int32_t* out, int quiet);
int argInt(std::int32_t* out, int quiet);
int argReal(double* out, int quiet);
const char* argString(int quiet);
int argBool(int* flag, int quiet);
int argListOpen(int quiet);

int numToInt(std::int32_t* out, const struct resbuf* rb);
int numToReal(double* out, const struct resbuf* rb);

// ---- Errors ----------------------------------------------------------------------------

// Every error code with its message, in one list: X(name, code, message). Each message
// begins with a blank; where it ends with a line feed, the report ends its line. Codes below
// 100 concern an argument and are reported with its number. Two pairs share a text, as the
// library always had it: 22 and 105, 102 and 103.
#define ORBEL_ERRORS(X)                                                                            \
    X(ERR_NO_INTEGER, 1, " no integer\n")                                                          \
    X(ERR_NO_REAL, 2, " no real\n")                                                                \
    X(ERR_NO_POINT, 3, " no point: (real real [real])\n")                                          \
    X(ERR_NO_LINE, 4, " no line: ename | (pt1 pt2)\n")                                             \
    X(ERR_NO_CIRCLE, 5, " no circle: ename | (point radius)\n")                                    \
    X(ERR_NO_PLANE, 6, " no plane: ename | (pt1 pt2 pt3)\n")                                       \
    X(ERR_NO_ENAME, 7, " no entity name\n")                                                        \
    X(ERR_NO_SELECTION_SET, 8, " no selection set\n")                                              \
    X(ERR_NO_LIST, 9, " no not-empty list\n")                                                      \
    X(ERR_NO_STRING, 10, " no string\n")                                                           \
    X(ERR_NO_LONG, 11, " no long integer\n")                                                       \
    X(ERR_NO_POLYLINE, 12, " no polyline: ename | (pt ...)\n")                                     \
    X(ERR_NO_STRING_LIST, 13, " no list of strings\n")                                             \
    X(ERR_NO_INT_LIST, 14, " no list of integers\n")                                               \
    X(ERR_NO_REAL_LIST, 15, " no list of reals\n")                                                 \
    X(ERR_NO_POINT_LIST, 16, " no list of points\n")                                               \
    X(ERR_NO_ENAME_LIST, 17, " no list of entity names\n")                                         \
    X(ERR_NO_LONG_LIST, 18, " no list of long integers\n")                                         \
    X(ERR_STRING_TOO_LONG, 19, " string too long\n")                                               \
    X(ERR_NO_LIST_OR_WORD, 20, " no list or \"list\"\n")                                           \
    X(ERR_NO_BOOL, 21, " no boolean lisp value provided\n")                                        \
    X(ERR_BAD_TYPE, 22, " bad argument type\n")                                                    \
    X(ERR_WIN32_ONLY, 23, " function only defined for WIN32")                                      \
    X(ERR_NO_NUMBER, 24, " no number\n")                                                           \
    X(ERR_UNKNOWN_STRING, 25, " unknown string\n")                                                 \
    X(ERR_NO_RANDOM_STATE, 26, " no random-state object\n")                                        \
    X(ERR_TOO_MANY_ARGS, 27, " maximum number of arguments exceeded\n")                            \
    X(ERR_OPEN_FAILED, 100, " couldn't open file\n")                                               \
    X(ERR_CLOSED_REOPENED, 101, " file was closed and reopened \n")                                \
    X(ERR_CLOSE_NOT_OPEN, 102, " file was not open\n")                                             \
    X(ERR_NOT_OPEN, 103, " file was not open\n")                                                   \
    X(ERR_BAD_FILENAME, 104, " invalid filename\n")                                                \
    X(ERR_BAD_ARG_TYPE, 105, " bad argument type\n")                                               \
    X(ERR_STRING_SIZE, 106, " maximum string size %d exceeded\n")

enum ErrorCode : int {
    ERR_RUNTIME = 1000, // + the runtime's error number, reported with the runtime's text
#define ORBEL_ERROR_CODE(name, code, message) name = code,
    ORBEL_ERRORS(ORBEL_ERROR_CODE)
#undef ORBEL_ERROR_CODE
};

// The largest string BINIO and the registry carry.
constexpr int maxStringSize = 2048;

// Reports an error of the running function: usage text, the argument number for codes
// below 100, the code's message; leaves the code in *ORB-ERRNO*.
void argFail(int code);
// Prints the message of any code: the list's, the runtime's text for 1000 and above, nothing
// for 0, and " unknown error code" for a code that has none.
void printError(int code);

// ---- Results ---------------------------------------------------------------------------

void retInt(std::int32_t value);
void retUnsigned(std::uint32_t value);
int rbUnsigned(struct resbuf** out, std::uint32_t value);
struct resbuf* listAppend(struct resbuf* first, struct resbuf* second);
// Sets T or nil; answers RSRSLT.
int retBool(bool value);
// A string record owning a host copy of the text; none when the host has no memory.
struct resbuf* stringRecord(const char* text);

// ---- Handlers ----------------------------------------------------------------------------

int orb_print_errno();
