// Opening the files the dialogues name: never blocking, and only regular files.
#pragma once

#include <cstdio>
#include <string>

// Opens `path` with the open(2) `flags` (O_CREAT | O_EXCL for a file made here) without blocking, so that a
// FIFO with no other end cannot hold the program, and keeps it only when it is a regular file; the stream is
// then blocking again, in fopen `mode`. Returns null on failure with errno set (EINVAL for a file that is not
// a regular one) and `why` holding the reason to print.
std::FILE* fopen_regular(const std::string& path, int flags, const char* mode, std::string& why);
