// The host's link library, built into every application: it tells the host which release
// the application was built for and takes the host's service pointer at load.
#ifndef ORBEL_RELEASE
#error "ORBEL_RELEASE must name the host release"
#endif

namespace {
void* hostServices = nullptr;
}

extern "C" ORBEL_EXPORT int acrxGetApiVersion() {
    return ORBEL_RELEASE;
}

extern "C" ORBEL_EXPORT void _SetacrxPtp(void* services) {
    hostServices = services;
}
