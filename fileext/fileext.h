// FILEEXT: file queries and file times, directory listing, directories, paths, drives and
// system queries, each a thin layer over one call of the C runtime or the Windows API.
#pragma once

#include <cstdint>

namespace fileext {

// ---- Shared within the module ----------------------------------------------------------

// Whether a path names a directory. Drops one trailing separator from the text in place,
// whatever the answer, so a drive root with its backslash becomes a bare drive (false).
bool isDirectory(char* path);
// Seconds since 1970 as a cdate real (YYYYMMDD.HHMMSS, local time); 0 when the runtime
// has no calendar time for them.
int timeToCdate(std::int32_t seconds, double* cdate);

// Opens the argument cursor and reads the one required file name; a missing or non-string
// name is reported twice (by the reader, then with the handler's code 10).
const char* fileNameArg(const char* usage);

// ---- Handlers, in function-table order --------------------------------------------------

int orb_file_directory_p();
int orb_file_readable_p();
int orb_file_systime();
int orb_file_modtime();
int orb_file_size();
int orb_file_delete();
int orb_directory_files();
int orb_mkdir();
int orb_rmdir();
int orb_file_attrib();
int orb_fullpath();
int orb_dos_filename();
int orb_current_path();
int orb_get_drives_string();
int orb_internal_time_to_cdate();
int orb_get_internal_run_time();
int orb_acad_connection_p();
int orb_open_file_p();
int orb_protectedp();
int orb_sys_version();

} // namespace fileext
