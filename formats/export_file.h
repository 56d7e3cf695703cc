// Export files: the name dialogue, exclusive creation (an existing file is never replaced), buffered writing,
// and the handling of write errors, which removes the half-written file.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/number_text.h"

// The two families of export messages: the LISP exports' "Error: ..." lines and the text exports' plain ones.
enum class ExportStyle { Lisp, Text };

// Prints `prompt` on its own line and 17 blanks, then reads the name (get_path, quiet). Returns nothing after
// "Command cancelled" when the answer is "-c".
std::optional<std::string> ask_export_name(std::string_view prompt);
// True (after "Command cancelled") when the answer is the cancel word "-c".
bool cancelled(std::string_view answer);

class ExportFile {
public:
    ExportFile() = default;
    ExportFile(const ExportFile&) = delete;
    ExportFile& operator=(const ExportFile&) = delete;
    // An export left unfinished (a cancel, an early return) leaves no file behind.
    ~ExportFile() { discard(); }

    // Creates `name` for writing only if nothing of that name exists, atomically, so that a file appearing
    // after the check is not replaced either. Prints the style's "exists" or "cannot create" line and returns
    // false when it cannot.
    bool create(const std::string& name, ExportStyle style);
    // Creates a new file beside `name` to write to; finish() then puts it in the place of `name` (a file there is
    // replaced in one step), so that a failed write leaves whatever was there as it was. Prints the style's
    // "cannot create" line and returns false when it cannot.
    bool create_replacing(const std::string& name, ExportStyle style);
    // Also prints everything written on the console (the bytes go out when the buffer is flushed).
    void set_echo(bool on) { echo_ = on; }
    // Prints nothing, not even a failure (which failed() and finish() still tell): for a file written off the
    // window thread, which never prints on the console.
    void set_quiet(bool on) { quiet_ = on; }

    // A pointer with at least n free bytes at the end of the written text; advance past what was put there.
    char* room(std::size_t n) {
        if (buf_.size() - len_ < n) make_room(n);
        return buf_.data() + len_;
    }
    void advance(char* end) { len_ = static_cast<std::size_t>(end - buf_.data()); }
    void put(std::string_view s) {
        char* p = room(s.size());
        std::memcpy(p, s.data(), s.size());
        len_ += s.size();
    }
    void printf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    // Writes out the buffer (and its console echo), so that console lines printed next come after it.
    void flush();
    // A write has failed; what follows is not written.
    bool failed() const { return error_ != 0; }

    // Writes out the rest and closes the file. True when all of it reached the file; otherwise prints the
    // style's write-error line, removes the file and returns false.
    bool finish();
    // Closes and removes the file (a cancelled export).
    void discard();

private:
    void make_room(std::size_t n);
    void remove_own_file();

    std::string name_;
    std::string target_;  // the name the finished file replaces, empty for a plain export
    ExportStyle style_ = ExportStyle::Text;
    int fd_ = -1;
    dev_t dev_ = 0;  // identity of the file we created, so that only that file is ever removed
    ino_t ino_ = 0;
    int error_ = 0;  // errno of the first failed write, 0 while all is well
    bool echo_ = false;
    bool quiet_ = false;
    std::vector<char> buf_;
    std::size_t len_ = 0;
};
