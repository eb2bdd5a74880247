// The names orb-get-locale-info answers and how each is answered.
#pragma once

#include <cstddef>

namespace locale {

enum class NameKind : unsigned char {
    item,       // a Windows locale item; value is its LOCALE_ type
    convention, // a member of the runtime's conventions; value is its place in lconv's order
};

struct Name {
    const char* name;
    NameKind kind;
    unsigned value;
};

// The entry of a name, exact and case-sensitive; null for any other text.
const Name* findName(const char* text, std::size_t length);

} // namespace locale
