// The function table: every AutoLISP function of the library, in code order. An entry's
// index is its function code.
#include "core/core.h"

#include "args/args.h"

#include <cstdio>

namespace {

// Stands in for a function whose module this build does not carry yet.
int notAvailable() {
    int code = acedGetFunCode();
    const char* name = code >= 0 && code < functionCount ? functionTable[code].name : "?";
    char text[128];
    std::snprintf(text, sizeof text, "%s: not available in this build", name);
    acdbFail(text);
    return RSERR;
}

} // namespace

const FunctionEntry functionTable[] = {
    {"orbel-ads-version", orbel_ads_version},
    {"orbel-ads-path", orbel_ads_path},
    {"orbel-ads-directory", orbel_ads_directory},
    {"orb-print-errno", orb_print_errno},
    {"fileext-version", fileext_version},
    {"orb-%file-directory-p", notAvailable},
    {"orb-%file-readable-p", notAvailable},
    {"orb-%file-systime", notAvailable},
    {"orb-%file-modtime", notAvailable},
    {"orb-%file-size", notAvailable},
    {"orb-file-delete", notAvailable},
    {"orb-%directory-files", notAvailable},
    {"orb-%mkdir", notAvailable},
    {"orb-%rmdir", notAvailable},
    {"orb-%file-attrib", notAvailable},
    {"orb-%fullpath", notAvailable},
    {"orb-%dos-filename", notAvailable},
    {"orb-%current-path", notAvailable},
    {"orb-%get-drives-string", notAvailable},
    {"orb-%internal-time->cdate", notAvailable},
    {"orb-%get-internal-run-time", notAvailable},
    {"orb-%acad-connection-p", notAvailable},
    {"orb-%open-file-p", notAvailable},
    {"orb-%protectedp", notAvailable},
    {"orb-sys-version", notAvailable},
    {"random-ads-version", random_ads_version},
    {"orb-%sys-rand", notAvailable},
    {"orb-%random-state-p", notAvailable},
    {"orb-%make-random-state", notAvailable},
    {"orblocal-ads-version", orblocal_ads_version},
    {"orb-%sys-codepage", notAvailable},
    {"orb-%sys-oemcp", notAvailable},
    {"orb-%sys-locale", notAvailable},
    {"orb-user-locale", notAvailable},
    {"orb-get-locale-info", notAvailable},
    {"binio-version", binio_version},
    {"binio-fopen", notAvailable},
    {"binio-fclose", notAvailable},
    {"binio-fcloseall", notAvailable},
    {"binio-fseek", notAvailable},
    {"binio-ftell", notAvailable},
    {"binio-rewind", notAvailable},
    {"binio-fputc", notAvailable},
    {"binio-fputint", notAvailable},
    {"binio-fputlong", notAvailable},
    {"binio-fputreal", notAvailable},
    {"binio-fputs", notAvailable},
    {"binio-fputstring", notAvailable},
    {"binio-fgetc", notAvailable},
    {"binio-fgetint", notAvailable},
    {"binio-fgetlong", notAvailable},
    {"binio-fgetreal", notAvailable},
    {"binio-fgets", notAvailable},
    {"binio-fgetstring", notAvailable},
    {"binio-read-char", notAvailable},
    {"binio-unread-char", notAvailable},
    {"binio-peek-char", notAvailable},
    {"binio-%double->2long", notAvailable},
    {"binio-%2long->double", notAvailable},
    {"registry-version", random_ads_version},
    {"registry-read", notAvailable},
    {"registry-write", notAvailable},
    {"registry-delete", notAvailable},
    {"registry-descendents", notAvailable},
    {"inifile-version", inifile_version},
    {"inifile-get", notAvailable},
    {"inifile-set", notAvailable},
    {"arxstuff-version", arxstuff_version},
#if ORBEL_RELEASE >= 14
    {"orb-massprop", notAvailable},
#endif
};

const int functionCount = sizeof functionTable / sizeof functionTable[0];
