// FILEEXT's description for the module list.
#pragma once

#include "core/module.h"
#include "fileext/fileext.h"

namespace fileext {

inline constexpr FunctionEntry functions[] = {
    {"fileext-version", moduleVersion},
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
};

inline constexpr Module module{"FILEEXT", "*FILEEXT-VERSION*", 0.75, 4, functions, nullptr,
                               nullptr};

} // namespace fileext
