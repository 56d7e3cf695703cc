// Export files: the name dialogue, exclusive creation, buffered writing and write-error handling.
#include "formats/export_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/console.h"

namespace {

constexpr std::size_t kFlushBytes = 1u << 20;  // the buffer is written out when this much has gathered

}  // namespace

bool cancelled(std::string_view answer) {
    if (answer != "-c") return false;
    con.line("Command cancelled");
    return true;
}

std::optional<std::string> ask_export_name(std::string_view prompt) {
    con.line(prompt);
    con.print("                 ");
    std::string name = con.get_path(true);
    if (cancelled(name)) return std::nullopt;
    return name;
}

bool ExportFile::create(const std::string& name, ExportStyle style) {
    // Must come before the fields are overwritten: an export still open is removed by its old
    // name_, dev_ and ino_.
    discard();
    // A name left from an earlier create_replacing would make finish() rename this file over it.
    target_.clear();
    name_ = name;
    style_ = style;
    error_ = 0;
    len_ = 0;
    struct stat st;
    // lstat does not follow links, so a symbolic link whose target is missing still counts as an
    // existing name.
    bool exists = ::lstat(name.c_str(), &st) == 0;
    if (!exists) {
        // O_EXCL: the creation itself fails when something of that name appeared since the check.
        fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0) exists = errno == EEXIST;
    }
    // discard() left fd_ at -1, so this covers both a name already taken, where open was skipped,
    // and a failed open.
    if (fd_ < 0) {
        if (style == ExportStyle::Lisp)
            con.refuse(format(exists ? "Error: File \"%s\" already exists" : "Error: Can't create file \"%s\"",
                              name.c_str()));
        else
            con.refuse(format(exists ? "File %s exists" : "Cannot create file %s", name.c_str()));
        return false;
    }
    if (::fstat(fd_, &st) == 0) {
        dev_ = st.st_dev;
        ino_ = st.st_ino;
    }
    // room() flushes only when a request no longer fits, so this size decides how often write is
    // called.
    buf_.resize(kFlushBytes + kNumberRoom * 8);
    return true;
}

bool ExportFile::create_replacing(const std::string& name, ExportStyle style) {
    discard();
    style_ = style;
    error_ = 0;
    len_ = 0;
    // A sibling name nothing else uses, created exclusively like any export.
    for (int n = 0; n < 100 && fd_ < 0; ++n) {
        // For "out" the names tried are "out.saving", "out.saving1" and so on to "out.saving99".
        // Staying in the same directory lets finish() rename the file into place.
        name_ = name + ".saving" + (n ? std::to_string(n) : std::string());
        fd_ = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a taken name is worth another try; a missing directory or refused permission would
        // fail for the next name too.
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
        if (!quiet_)
            con.printf(style == ExportStyle::Lisp ? "Error: Can't create file \"%s\"\n" : "Cannot create file %s\n",
                       name.c_str());
        return false;
    }
    // A non-empty target_ is what tells finish() to rename.
    target_ = name;
    struct stat st;
    if (::fstat(fd_, &st) == 0) {
        dev_ = st.st_dev;
        ino_ = st.st_ino;
    }
    buf_.resize(kFlushBytes + kNumberRoom * 8);
    return true;
}

void ExportFile::printf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    va_list copy;
    va_copy(copy, ap);
    // Measuring uses up the copied argument list, leaving ap fresh for the real formatting. The
    // extra byte requested below holds the terminating zero, which len_ leaves out so that the
    // next text overwrites it.
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n > 0) {
        char* p = room(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(p, static_cast<std::size_t>(n) + 1, fmt, ap);
        len_ += static_cast<std::size_t>(n);
    }
    va_end(ap);
}

// After the flush the whole buffer is free, so it grows only for a single request larger than
// itself. Pointers taken from room() earlier no longer hold.
void ExportFile::make_room(std::size_t n) {
    flush();
    if (buf_.size() < n) buf_.resize(n);
}

void ExportFile::flush() {
    if (len_ == 0) return;
    if (echo_) con.print(std::string_view(buf_.data(), len_));
    const char* p = buf_.data();
    std::size_t left = len_;
    // write may accept only part of the text, so the loop goes on from where it stopped. Once
    // error_ is set, later flushes skip the loop and keep the first error.
    while (fd_ >= 0 && error_ == 0 && left > 0) {
        ssize_t w = ::write(fd_, p, left);
        if (w < 0) {
            if (errno == EINTR) continue;
            error_ = errno;
        } else if (w == 0) {
            error_ = EIO;
        } else {
            p += w;
            left -= static_cast<std::size_t>(w);
        }
    }
    // Emptied after a failure too, so callers can go on writing without the buffer growing.
    len_ = 0;
}

bool ExportFile::finish() {
    if (fd_ < 0) return false;
    flush();
    // Closing can report a write error that came late; an earlier error is kept as the cause.
    if (::close(fd_) != 0 && error_ == 0) error_ = errno;
    fd_ = -1;
    buf_ = {};
    if (error_ == 0 && !target_.empty() && ::rename(name_.c_str(), target_.c_str()) != 0) error_ = errno;
    if (error_ == 0) return true;
    const char* why = std::strerror(error_);
    if (quiet_) {
        // the caller tells the failure itself
    } else if (!target_.empty()) {
        con.printf("Cannot write file %s (%s); what was there is left as it was\n", target_.c_str(), why);
    } else if (style_ == ExportStyle::Lisp) {
        con.printf("Error: Can't write file \"%s\" (%s); file removed\n", name_.c_str(), why);
    } else {
        con.printf("Cannot write file %s (%s); file removed\n", name_.c_str(), why);
    }
    remove_own_file();
    return false;
}

void ExportFile::discard() {
    // Does nothing after finish(), which resets fd_, so the destructor leaves a completed file in
    // place.
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    len_ = 0;
    buf_ = {};
    remove_own_file();
}

void ExportFile::remove_own_file() {
    // Only the file this export created: a name that now leads elsewhere is left alone.
    struct stat st;
    if (::lstat(name_.c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_) ::unlink(name_.c_str());
}
