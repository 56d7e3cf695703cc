// The console: the one funnel for every prompt, answer and notice, bound to an input and an output stream.
#pragma once

#include <cstddef>
#include <deque>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

// Thrown to end the program with an exit status; main turns it into the process's status.
struct ExitRequest {
    int status;
};

// Longest file name a dialogue takes: the system's path limit less its terminating NUL.
constexpr std::size_t kMaxPathChars = 4095;

class Console {
public:
    Console(std::istream& in, std::ostream& out) : in_(&in), out_(&out) {}
    // A new input and output: the lines kept of the old output go with it.
    void bind(std::istream& in, std::ostream& out) {
        in_ = &in;
        out_ = &out;
        lines_.clear();
        open_line_.clear();
    }
    std::ostream& out() { return *out_; }
    std::istream& in() { return *in_; }

    void print(std::string_view s);
    void line(std::string_view s);  // s and a newline
    void printf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void flush();
    // Prints the notices the real-time threads have posted (core/notices.h). Window thread only; every print
    // and flush does it first.
    void print_notices();

    // The red prompt marker "Lumentrove> ", without a newline.
    void m();
    // The notice of menu entries and keys that do nothing yet.
    void wip();

    // One whitespace-delimited word; nothing at the end of input.
    std::optional<std::string> read_token();
    // One character (EOF at the end of input).
    int read_char();
    // One line without its newline; nothing at the end of input.
    std::optional<std::string> read_line();
    // Drops a line the user typed ahead (already waiting on the terminal, or left in the input buffer after
    // an earlier word), so that the next dialogue never takes it as its answer. Never waits for input; bound
    // to anything but the terminal it does nothing.
    void discard_pending_input();
    // Drops what is left of the line the last word came from (its newline included), so that the words typed
    // after an answer a dialogue refused are not taken for the answers that follow.
    void skip_rest_of_line();
    // Repeats `prompt` and reads words until one starts with 'y' or 'n'; returns that letter, or 'n' at the
    // end of input or for the cancel answer "-c".
    char ask_yes_no(std::string_view prompt);
    // Reads a file name, the whole line: blank lines skipped, "\ " kept as a blank, a leading '~' expanded, one
    // trailing blank dropped. Prints "Enter file name: " first unless quiet. A name longer than kMaxPathChars
    // is refused with "A file name may have at most N characters" and read as the cancel answer "-c". With
    // `empty_answer` an empty line is an answer too (the empty name, a default's taker).
    std::string get_path(bool quiet, bool empty_answer = false);
    // True while get_path waits for its line: the question is a file name's, which the window completes.
    bool reading_file_name() const { return reading_path_; }
    // An answer given in the window, shown on the console as if typed on the terminal.
    void echo_answer(std::string_view answer);
    // The last lines of console text (at most kKeptLines, colours dropped), oldest first; the line being
    // written, when it has text, is the last.
    std::deque<std::string> recent_lines() const;
    static constexpr std::size_t kKeptLines = 200;

    // The question a dialogue waits on: the last line printed since the command began that follows a
    // "Lumentrove> " marker, or else the last line printed, without colours, tabs or the marker. When the marked
    // line is the command's heading (dialogue_command), a later line ending in ':' or '?' is the question.
    const std::string& dialogue_prompt() const { return prompt_; }
    // The name of the command that asks: its heading, the first line printed since it began, from the prompt
    // marker up to the next one ("Process: Shift: Gain"); empty when it printed none before its question.
    const std::string& dialogue_command() const { return command_; }
    // A command begins: what was printed before is no dialogue's prompt, and no refusal is pending.
    void begin_command();

    // Prints a command's refusal as one line and remembers it until the next begin_command, so that a caller
    // running commands without a person (a script) can tell a refused command from one that ran.
    void refuse(std::string_view s);
    // The last refusal since begin_command; empty when the command was not refused.
    const std::string& refusal() const { return refusal_; }

private:
    // Writes s and keeps the end of what was printed since the last read.
    void write_text(std::string_view s);
    // Keeps the finished lines of s for recent_lines.
    void keep_lines(std::string_view s);
    // Before every read: takes the prompt from what was printed since the last read and, reading from the
    // terminal, tells the window that an answer is awaited.
    void before_read();

    std::istream* in_;
    std::ostream* out_;
    std::string since_read_;  // text printed since the last read (at least its last 4 KB)
    std::string prompt_;      // see dialogue_prompt
    std::string heading_;     // what the command printed first, up to its first line end (at most 512 bytes)
    std::string command_;     // see dialogue_command
    std::string refusal_;     // see refusal
    bool reading_path_ = false;
    std::deque<std::string> lines_;  // see recent_lines
    std::string open_line_;          // the line being written, as printed
};

// Called before the console waits for an answer on standard input, with the dialogue's prompt; the window
// installs it to show that the terminal is waiting.
extern void (*on_answer_wait)(const std::string& prompt);
// The prompt a dialogue's printed text asks (see Console::dialogue_prompt); empty when it printed nothing.
std::string prompt_of(std::string_view printed);
// The command name a command's first printed line gives (see Console::dialogue_command).
std::string command_of(std::string_view printed);

extern Console con;

// Expands a leading '~' (home directory and variables, never commands), joining the words with single blanks.
// Returns the text unchanged when the expansion fails.
std::string expand_home(const std::string& name);

// The text printf would produce.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Ends the program: releases audio and MIDI, flushes the console and throws ExitRequest. Inside a
// RefuseExits scope it ends only the reading under way: sound and MIDI stay, and it throws ExitRefused.
[[noreturn]] void leave(int status);

// Thrown by leave() inside a RefuseExits scope, with the status the program would have ended with.
struct ExitRefused {
    int status;
};
// While one lives (a command reading a file into the running program), the paths that would end the program
// end only that reading.
class RefuseExits {
public:
    RefuseExits();
    ~RefuseExits();
    RefuseExits(const RefuseExits&) = delete;
    RefuseExits& operator=(const RefuseExits&) = delete;

private:
    bool was_;
};

// Whether leave() would end the program (false inside a RefuseExits scope): a reader's last line says
// "Exiting" only when it does.
bool leaving_ends_program();

// Called by leave() before the program ends; the audio layer installs its release here.
extern void (*release_audio_midi)();
