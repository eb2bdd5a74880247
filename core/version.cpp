// The version information each deliverable carries, readable from the file as exported
// strings (the Windows build carries the same in its version resource, orbel.rc).
#include "core/version.h"
#include "host/ads.h"

#define ORBEL_STR2(x) #x
#define ORBEL_STR(x) ORBEL_STR2(x)

#if ORBEL_RELEASE == 13
#define ORBEL_DESCRIPTION "orbel13c4 external ADSrx module"
#else
#define ORBEL_DESCRIPTION "orbel" ORBEL_STR(ORBEL_RELEASE) " external ADSrx module"
#endif
#define ORBEL_FILENAME "orbel" ORBEL_STR(ORBEL_RELEASE) ".arx"

extern "C" {
ORBEL_EXPORT extern const char orbelFileVersion[] = ORBEL_VERSION_DOTTED;
ORBEL_EXPORT extern const char orbelProductVersion[] = ORBEL_VERSION_DOTTED;
ORBEL_EXPORT extern const char orbelVersionText[] = ORBEL_VERSION_TEXT;
ORBEL_EXPORT extern const char orbelProductName[] = "AutoLISP Orbel, External ADS Module";
ORBEL_EXPORT extern const char orbelFileDescription[] = ORBEL_DESCRIPTION;
ORBEL_EXPORT extern const char orbelOriginalFilename[] = ORBEL_FILENAME;
ORBEL_EXPORT extern const char orbelInternalName[] = ORBEL_FILENAME;
}
