// BINIO's description for the module list.
#pragma once

#include "binio/binio.h"
#include "core/module.h"

namespace binio {

inline constexpr FunctionEntry functions[] = {
    {"binio-version", moduleVersion},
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
};

inline constexpr Module module{"BINIO", "*BINIO-VERSION*", 2.26, 35, functions, load, unload};

} // namespace binio
