// Standard input as the console reads it: the terminal's lines, or an answer typed in the window, whichever
// comes first.
#pragma once

#include <optional>
#include <streambuf>
#include <string>

// Called while the console waits for an answer on standard input: the window runs its events, waiting up to
// wait_ms for one, and returns an answer typed in the window (without its newline) when one was sent. Installed
// by the window; while it is unset a read waits on standard input alone.
extern std::optional<std::string> (*answer_from_window)(int wait_ms);

// A buffer over file descriptor 0 that never blocks the window: it looks at the descriptor with a short
// timeout and runs the window's events in between. Once standard input has ended (no terminal, or closed),
// the window alone answers; without a window the end is the end of input.
class TerminalInput : public std::streambuf {
public:
    // True once standard input has reached its end or failed.
    bool ended() const { return ended_; }
    // Whether text is waiting to be read now, without waiting for any: what the buffer holds, or what the
    // descriptor has ready (read into the buffer). False at the end of input.
    bool text_waiting();

protected:
    int_type underflow() override;
    std::streamsize showmanyc() override;

private:
    // Reads what the descriptor has; false at its end or on an error.
    bool read_descriptor();
    void take(const std::string& text);

    char buf_[4096];
    bool ended_ = false;
};

// Makes std::cin read through the TerminalInput (once, at start-up, before anything reads it).
void attach_terminal_input();
