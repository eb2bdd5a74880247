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

enum ErrorCode : int {
    ERR_NO_INTEGER = 1,
    ERR_NO_REAL = 2,
    ERR_NO_LIST = 9,
    ERR_NO_STRING = 10,
    ERR_NO_LONG = 11,
    ERR_NO_INT_LIST = 14,
    ERR_NO_LONG_LIST = 18,
    ERR_NO_BOOL = 21,
    ERR_BAD_TYPE = 22,
    ERR_NO_NUMBER = 24,
    ERR_UNKNOWN_STRING = 25,
    ERR_OPEN_FAILED = 100,
    ERR_CLOSED_REOPENED = 101,
    ERR_CLOSE_NOT_OPEN = 102,
    ERR_NOT_OPEN = 103,
    ERR_BAD_FILENAME = 104,
    ERR_BAD_ARG_TYPE = 105,
    ERR_STRING_SIZE = 106,
    ERR_RUNTIME = 1000, // + the runtime's error number
};

// The largest string BINIO and the registry carry.
constexpr int maxStringSize = 2048;

// Reports an error of the running function: usage text, the argument number for codes
// below 100, the code's message; leaves the code in *ORB-ERRNO*.
void argFail(int code);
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
