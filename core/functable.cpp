// The function table: every AutoLISP function of the library, in code order. An entry's
// index is its function code.
#include "core/core.h"

#include "args/args.h"
#include "binio/binio.h"
#include "fileext/fileext.h"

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
    {"orb-%file-directory-p", orb_file_directory_p},
    {"orb-%file-readable-p", orb_file_readable_p},
    {"orb-%file-systime", orb_file_systime},
    {"orb-%file-modtime", orb_file_modtime},
    {"orb-%file-size", orb_file_size},
    {"orb-file-delete", orb_file_delete},
    {"orb-%directory-files", orb_directory_files},
    {"orb-%mkdir", orb_mkdir},
    {"orb-%rmdir", orb_rmdir},
    {"orb-%file-attrib", orb_file_attrib},
    {"orb-%fullpath", orb_fullpath},
    {"orb-%dos-filename", orb_dos_filename},
    {"orb-%current-path", orb_current_path},
    {"orb-%get-drives-string", orb_get_drives_string},
    {"orb-%internal-time->cdate", orb_internal_time_to_cdate},
    {"orb-%get-internal-run-time", orb_get_internal_run_time},
    {"orb-%acad-connection-p", orb_acad_connection_p},
    {"orb-%open-file-p", orb_open_file_p},
    {"orb-%protectedp", orb_protectedp},
    {"orb-sys-version", orb_sys_version},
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
    {"binio-fopen", binio_fopen},
    {"binio-fclose", binio_fclose},
    {"binio-fcloseall", binio_fcloseall},
    {"binio-fseek", binio_fseek},
    {"binio-ftell", binio_ftell},
    {"binio-rewind", binio_rewind},
    {"binio-fputc", binio_fputc},
    {"binio-fputint", binio_fputint},
    {"binio-fputlong", binio_fputlong},
    {"binio-fputreal", binio_fputreal},
    {"binio-fputs", binio_fputs},
    {"binio-fputstring", binio_fputstring},
    {"binio-fgetc", binio_fgetc},
    {"binio-fgetint", binio_fgetint},
    {"binio-fgetlong", binio_fgetlong},
    {"binio-fgetreal", binio_fgetreal},
    {"binio-fgets", binio_fgets},
    {"binio-fgetstring", binio_fgetstring},
    {"binio-read-char", binio_read_char},
    {"binio-unread-char", binio_unread_char},
    {"binio-peek-char", binio_peek_char},
    {"binio-%double->2long", binio_double_to_2long},
    {"binio-%2long->double", binio_2long_to_double},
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
