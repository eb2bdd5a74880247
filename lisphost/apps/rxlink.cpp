// The host's link library, built into every application: it tells the host which release
// the application was built for and takes the host's service pointer at load. Compiled with
// the application's release, it also holds the host to reading that release's records in
// the application's own layout.
#ifndef ORBEL_RELEASE
#error "ORBEL_RELEASE must name the host release"
#endif

#include "host/ads.h"
#include "lisphost/apps/layout.h"

#include <cstddef>
#include <type_traits>

namespace {

using HostRecord =
    std::conditional_t<(ORBEL_RELEASE < 15), lisphost::AdsRecord, lisphost::AcedRecord>;

static_assert(sizeof(resbuf) == sizeof(HostRecord), "record sizes differ");
static_assert(alignof(resbuf) == alignof(HostRecord), "record alignments differ");
static_assert(offsetof(resbuf, rbnext) == offsetof(HostRecord, rbnext));
static_assert(offsetof(resbuf, restype) == offsetof(HostRecord, restype));
static_assert(offsetof(resbuf, resval) == offsetof(HostRecord, resval), "value placed apart");
static_assert(sizeof(ads_u_val) == sizeof(lisphost::RecordValue));
constexpr std::size_t afterType = sizeof(void*) + sizeof(short);
constexpr std::size_t naturalValue =
    (afterType + alignof(ads_u_val) - 1) / alignof(ads_u_val) * alignof(ads_u_val);
static_assert(offsetof(resbuf, resval) == (ORBEL_RELEASE < 15 ? afterType : naturalValue),
              "the release's layout: the value right after the type before 2000, aligned after");

void* hostServices = nullptr;

} // namespace

extern "C" ORBEL_EXPORT int acrxGetApiVersion() {
    return ORBEL_RELEASE;
}

extern "C" ORBEL_EXPORT void _SetacrxPtp(void* services) {
    hostServices = services;
}
