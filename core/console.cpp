// The console object and the small console utilities every dialogue uses.
#include "core/console.h"

#include <poll.h>
#include <unistd.h>
#include <wordexp.h>

#include <cstdarg>
#include <cstdio>
#include <iostream>
#include <limits>
#include <vector>

#include "core/notices.h"
#include "core/realtime.h"

Console con(std::cin, std::cout);

void (*release_audio_midi)() = nullptr;

static std::string vformat(const char* fmt, va_list ap) {
    va_list copy;
    va_copy(copy, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n <= 0) return {};
    std::vector<char> buf(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), fmt, ap);
    return std::string(buf.data(), static_cast<std::size_t>(n));
}

std::string format(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string s = vformat(fmt, ap);
    va_end(ap);
    return s;
}

void Console::print_notices() {
    Notice n;
    while (take_notice(n)) {
        const std::string s = notice_text(n);
        out_->write(s.data(), static_cast<std::streamsize>(s.size()));
    }
}

// Notices posted before this text come before it, so the console reads in the order things happened.
void Console::print(std::string_view s) {
    note_realtime_fault();
    print_notices();
    out_->write(s.data(), static_cast<std::streamsize>(s.size()));
}

void Console::line(std::string_view s) {
    print(s);
    out_->put('\n');
}

void Console::printf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    print(vformat(fmt, ap));
    va_end(ap);
}

void Console::flush() {
    print_notices();
    out_->flush();
}

void Console::m() {
    print("\x1b[31mLumentrove> \x1b[0m");
    flush();
}

void Console::wip() { line("Not implemented yet..."); }

std::optional<std::string> Console::read_token() {
    flush();
    std::string s;
    if (!(*in_ >> s)) return std::nullopt;
    return s;
}

int Console::read_char() {
    flush();
    return in_->get();
}

std::optional<std::string> Console::read_line() {
    flush();
    std::string s;
    if (!std::getline(*in_, s)) return std::nullopt;
    return s;
}

void Console::discard_pending_input() {
    if (in_ != &std::cin) return;
    flush();
    bool waiting = std::cin.rdbuf()->in_avail() > 0;
    if (!waiting) {
        pollfd fd{STDIN_FILENO, POLLIN, 0};
        waiting = poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN);
    }
    if (waiting) std::cin.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
}

char Console::ask_yes_no(std::string_view prompt) {
    for (;;) {
        print(prompt);
        auto t = read_token();
        if (!t) return 'n';
        if ((*t)[0] == 'y' || (*t)[0] == 'n') return (*t)[0];
    }
}

std::string expand_home(const std::string& name) {
    wordexp_t we;
    if (wordexp(name.c_str(), &we, WRDE_NOCMD) != 0) return name;
    std::string out;
    std::size_t words = we.we_wordc;
    for (std::size_t i = 0; i < words; ++i) {
        if (i) out += ' ';
        out += we.we_wordv[i];
    }
    wordfree(&we);
    return words ? out : name;
}

std::string Console::get_path(bool quiet) {
    if (!quiet) print("Enter file name: ");
    std::string raw;
    for (;;) {
        // A line of at most 99 characters, as typed; the rest of a longer line is read as the next line.
        raw.clear();
        flush();
        int c;
        while (raw.size() < 99 && (c = in_->get()) != EOF) {
            raw.push_back(static_cast<char>(c));
            if (c == '\n') break;
        }
        if (raw.empty()) break;  // end of input
        if (raw == "\n") continue;
        if (raw == " \n" || static_cast<unsigned char>(raw[0]) == 0xEF) {
            print("Enter file name: ");
            continue;
        }
        break;
    }
    std::string name;
    bool blank_before_newline = false;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '\\' && i + 1 < raw.size() && raw[i + 1] == ' ') continue;
        if (c == '\n') {
            blank_before_newline = !name.empty() && name.back() == ' ';
            break;
        }
        name.push_back(c);
    }
    if (!name.empty() && name[0] == '~') {
        name = expand_home(name);
        if (name.size() > 99) name.resize(99);
    }
    if (blank_before_newline && !name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

void leave(int status) {
    if (release_audio_midi) release_audio_midi();
    con.flush();
    throw ExitRequest{status};
}
