// Shared by BINIO's sources: the handle rule, the line-end flag of a handle and the byte
// reads of the string readers and the character stream.
#pragma once

namespace binio {

// The handle rule: reads the handle argument and tests it. On failure reports `code` (after
// the reader's own report when the argument is no number) and answers false.
bool takeHandle(int* fd, int code);

// True when the handle was opened with the prefix "Mac": its lines end with a lone CR.
bool macLines(int fd);

// One byte from the descriptor; false at the end of the file or on a failed read.
bool readByte(int fd, unsigned char* byte);

} // namespace binio
