// Shared by BINIO's sources: the handle rule, the line-end flag of a handle, the byte reads of
// the string readers and the character stream, and the report of a failed read or write.
#pragma once

namespace binio {

// The handle rule: reads the handle argument and tests it. On failure reports `code` (after
// the reader's own report when the argument is no number) and answers false.
bool takeHandle(int* fd, int code);

// True when the handle was opened with the prefix "Mac": its lines end with a lone CR.
bool macLines(int fd);

// What a read brought: all that was asked for, less (the end of the file), or a failure of the
// runtime, which consumed nothing.
enum class Got { all, end, failed };

// One byte from the descriptor.
Got readByte(int fd, unsigned char* byte);

// Reports the runtime's error number of the failed call as code 1000 + that number; answers
// RSERR, with which the handler ends.
int runtimeFailed();

} // namespace binio
