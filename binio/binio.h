// BINIO: unbuffered binary files through integer handles, which are the C runtime's own
// descriptors. Writers and readers for bytes, 16- and 32-bit integers, reals, zero-terminated
// strings and text lines, a character stream, and the two 32-bit halves of a real.
#pragma once

namespace binio {

// True when the runtime has the descriptor open, whoever opened it.
bool handleIsOpen(int handle);
// Closes every descriptor that binio-fopen opened and no one has closed since.
void closeAllFiles();

// The module's own steps, run after its load step and its unload step.
void load();
void unload();

// ---- Handlers, in function-table order ---------------------------------------------------

int binio_fopen();
int binio_fclose();
int binio_fcloseall();
int binio_fseek();
int binio_ftell();
int binio_rewind();
int binio_fputc();
int binio_fputint();
int binio_fputlong();
int binio_fputreal();
int binio_fputs();
int binio_fputstring();
int binio_fgetc();
int binio_fgetint();
int binio_fgetlong();
int binio_fgetreal();
int binio_fgets();
int binio_fgetstring();
int binio_read_char();
int binio_unread_char();
int binio_peek_char();
int binio_double_to_2long();
int binio_2long_to_double();

} // namespace binio
