// Standard input through a buffer that waits on the terminal and the window at once.
#include "core/terminal_input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "core/console.h"

std::optional<std::string> (*answer_from_window)(int wait_ms) = nullptr;

namespace {
// How long one look at the terminal waits before the window's events run again.
constexpr int kLookMs = 10;
}  // namespace

bool TerminalInput::read_descriptor() {
    for (;;) {
        ssize_t n = ::read(STDIN_FILENO, buf_, sizeof buf_);
        if (n > 0) {
            setg(buf_, buf_, buf_ + n);
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        ended_ = true;
        return false;
    }
}

void TerminalInput::take(const std::string& text) {
    // An answer longer than the buffer keeps its first part: no answer the dialogues take is that long.
    std::size_t n = std::min(text.size(), sizeof buf_ - 1);
    std::memcpy(buf_, text.data(), n);
    buf_[n] = '\n';
    setg(buf_, buf_, buf_ + n + 1);
}

TerminalInput::int_type TerminalInput::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    for (;;) {
        if (!ended_) {
            pollfd fd{STDIN_FILENO, POLLIN, 0};
            int ready = poll(&fd, 1, answer_from_window ? kLookMs : -1);
            if (ready > 0) {
                // Readable, hung up or failed: the read tells which.
                if (read_descriptor()) return traits_type::to_int_type(*gptr());
                if (!answer_from_window) return traits_type::eof();
            } else if (ready < 0 && errno != EINTR) {
                ended_ = true;
            }
        }
        if (!answer_from_window) {
            if (ended_) return traits_type::eof();
            continue;
        }
        if (auto answer = answer_from_window(ended_ ? kLookMs : 0)) {
            con.echo_answer(*answer);
            take(*answer);
            return traits_type::to_int_type(*gptr());
        }
    }
}

bool TerminalInput::text_waiting() {
    if (gptr() < egptr()) return true;
    if (ended_) return false;
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    return poll(&fd, 1, 0) > 0 && read_descriptor();
}

std::streamsize TerminalInput::showmanyc() {
    if (gptr() < egptr()) return egptr() - gptr();
    return 0;
}

void attach_terminal_input() {
    static TerminalInput input;
    std::cin.rdbuf(&input);
}
