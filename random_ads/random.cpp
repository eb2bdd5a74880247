// RANDOM-ADS handlers. The two flags are file-level state of the process: the module's load
// and unload steps do not touch them, so reloading a drawing neither seeds again nor shows
// the alert again.
#include "random_ads/random.h"

#include "args/args.h"
#include "platform/crt.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace random_ads {

namespace {

bool seeded = false;
bool alerted = false;

// 1/32767, so that the largest draw scales to the bound itself.
constexpr double scale = 3.0518509475997192e-05;

// An integer result: retUnsigned's types for 0 to 4294967295. Beyond that range the value is
// still the one drawn, an integer where it fits 32 bits and an integral real otherwise, not
// a 32-bit pattern of it.
void retWhole(double v) {
    double t = std::trunc(v);
    if (t >= 0.0 && t <= 4294967295.0)
        retUnsigned(static_cast<std::uint32_t>(t));
    else if (t >= -2147483648.0 && t < 0.0)
        retInt(static_cast<std::int32_t>(t));
    else
        acedRetReal(t);
}

// A string record whose text begins with `prefix`; with `whole`, one that is nothing more.
bool isText(const struct resbuf* rb, const char* prefix, bool whole) {
    if (!rb || rb->restype != RTSTR || !rb->resval.rstring) return false;
    const char* text = rb->resval.rstring;
    return whole ? std::strcmp(text, prefix) == 0
                 : std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

} // namespace

int orb_sys_rand() {
    argBegin("(orb-%sys-rand [num [random-state]])");
    int type = RTREAL;
    if (argCursor.current) type = argCursor.current->restype;
    double num;
    if (!argReal(&num, 1)) num = 1.0;
    // The random state is never read: its presence after an integral real asks for an
    // integer result.
    if (argCursor.current && type == RTREAL && std::fmod(num, 1.0) == 0.0) type = RTSHORT;
    if (!seeded) {
        crt::srand(static_cast<unsigned int>(crt::time(nullptr)));
        seeded = true;
    }
    double v = crt::rand() * num * scale;
    if (type == RTSHORT)
        retWhole(v);
    else
        acedRetReal(v);
    return RSRSLT;
}

int orb_random_state_p() {
    argBegin("(orb-%random-state-p object)");
    const struct resbuf* list = argCursor.current;
    if (!list || list->restype != RTLB) return retBool(false);
    // The list's first three records; a list that ends sooner meets its RTLE among them.
    const struct resbuf* tag = list->rbnext;
    const struct resbuf* maker = tag ? tag->rbnext : nullptr;
    const struct resbuf* seed = maker ? maker->rbnext : nullptr;
    return retBool(isText(tag, ":RANDOM-STATE", true) && isText(maker, "GLIBC", false) && seed &&
                   seed->restype == RTLONG);
}

int orb_make_random_state() {
    argBegin("(orb-%make-random-state [random-state])");
    if (!alerted) {
        acedAlert("orb-%make-random-state not defined.\nGNU glibc random () not compiled in.");
        alerted = true;
    }
    return RSERR;
}

} // namespace random_ads
