// Opening the files the dialogues name: never blocking, and only regular files.
#include "core/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// Opens a path without waiting, checks the open descriptor rather than the path, so that the file
// checked is the file used, then clears O_NONBLOCK and wraps the descriptor in a stream.
std::FILE* fopen_regular(const std::string& path, int flags, const char* mode, std::string& why) {
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        why = std::strerror(errno);
        return nullptr;
    }
    struct stat st;
    int err = 0;
    if (::fstat(fd, &st) != 0) err = errno;
    else if (!S_ISREG(st.st_mode)) err = EINVAL;
    else if (const int status = ::fcntl(fd, F_GETFL); status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0)
        err = errno;
    if (err != 0) {
        why = err == EINVAL ? "not a regular file" : std::strerror(err);
        ::close(fd);
        // close may change errno, so the saved cause is put back for the caller.
        errno = err;
        return nullptr;
    }
    std::FILE* f = ::fdopen(fd, mode);
    if (!f) {
        // The reason is read before close, which may change errno.
        why = std::strerror(errno);
        ::close(fd);
    }
    return f;
}
