// The console object and the small console utilities every dialogue uses.
#include "core/console.h"

#include <poll.h>
#include <unistd.h>
#include <wordexp.h>

#include <cstdarg>
#include <cstdio>
#include <strings.h>
#include <iostream>
#include <limits>
#include <utility>
#include <vector>

#include "core/notices.h"
#include "core/realtime.h"
#include "core/terminal_input.h"

// Everything printed ends in write_text, which sends it out and keeps its tail in since_read_.
// Each read first goes through before_read, which flushes, turns that tail into the question being
// asked and, on standard input, passes it to the on_answer_wait hook. Both print and flush drain
// the notice ring before their own output. Reads report the end of input as an empty optional or
// EOF, which the dialogues here turn into 'n' or an empty path.
Console con(std::cin, std::cout);

void (*release_audio_midi)() = nullptr;
void (*on_answer_wait)(const std::string& prompt) = nullptr;

static std::string vformat(const char* fmt, va_list ap) {
    // Measuring uses up a va_list, so the first pass runs on a copy and leaves ap fresh for the
    // second.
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
    // Goes to write_text directly: print would call back into this function.
    Notice n;
    while (take_notice(n)) write_text(notice_text(n));
}

// Notices posted before this text come before it, so the console reads in the order things happened.
void Console::print(std::string_view s) {
    note_realtime_fault();
    print_notices();
    write_text(s);
}

void Console::write_text(std::string_view s) {
    out_->write(s.data(), static_cast<std::streamsize>(s.size()));
    keep_lines(s);
    constexpr std::size_t kHeading = 512;
    if (heading_.find('\n') == std::string::npos && heading_.size() < kHeading)
        heading_.append(s.substr(0, kHeading - heading_.size()));
    // Only the end matters to a prompt: the text is cut back to its last 4 KB whenever it has grown past 8 KB.
    constexpr std::size_t kKept = 4096;
    if (s.size() > kKept) s.remove_prefix(s.size() - kKept);
    since_read_.append(s);
    if (since_read_.size() > 2 * kKept) since_read_.erase(0, since_read_.size() - kKept);
}

namespace {

// A line as the window can show it: colour sequences dropped, tabs as blanks, runs of blanks as one, trimmed.
std::string plain_line(std::string_view line) {
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == '\x1b') {
            // ESC [ parameters final-letter
            if (i + 1 < line.size() && line[i + 1] == '[') {
                // Stops on the final letter, which the loop's own ++i then passes; in ESC [31m
                // that is the 'm'. An ESC without '[' is dropped alone.
                i += 2;
                while (i < line.size() && !(line[i] >= '@' && line[i] <= '~')) ++i;
            }
            continue;
        }
        if (c == '\t' || c == '\r') c = ' ';
        // The unsigned cast keeps bytes of 0x80 and above, which a signed char would make negative
        // and so drop UTF-8 text.
        if (static_cast<unsigned char>(c) < ' ') continue;
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out.push_back(c);
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// What follows the last prompt marker of a plain line ("Lumentrove> ", "Lumentrove > ", any letter case), or
// nothing when it has none.
std::optional<std::string> after_marker(const std::string& line) {
    std::optional<std::string> rest;
    // The bound is written as a sum because size() - 10 would wrap round for a line shorter than
    // the 10-letter word.
    for (std::size_t i = 0; i + 10 < line.size() + 1; ++i) {
        if (strncasecmp(line.c_str() + i, "lumentrove", 10) != 0) continue;
        std::size_t j = i + 10;
        if (j < line.size() && line[j] == ' ') ++j;
        if (j < line.size() && line[j] == '>') {
            std::size_t k = j + 1;
            while (k < line.size() && line[k] == ' ') ++k;
            // A marker with nothing behind it gives an empty string, which prompt_of tells apart
            // from a line without a marker.
            rest = line.substr(k);
        }
    }
    return rest;
}

// The last line of printed text that has something to show, as the window shows it.
std::string last_line(std::string_view printed) {
    std::string last;
    while (!printed.empty()) {
        std::size_t nl = printed.find('\n');
        std::string line = plain_line(printed.substr(0, nl));
        printed.remove_prefix(nl == std::string_view::npos ? printed.size() : nl + 1);
        if (!line.empty()) last = std::move(line);
    }
    return last;
}

}  // namespace

void Console::keep_lines(std::string_view s) {
    // A carriage return starts the line again, as on the terminal (the render's progress line).
    constexpr std::size_t kLineChars = 512;
    for (char c : s) {
        if (c == '\n') {
            lines_.push_back(plain_line(open_line_));
            open_line_.clear();
            if (lines_.size() > kKeptLines) lines_.pop_front();
        } else if (c == '\r') {
            open_line_.clear();
        } else if (open_line_.size() < kLineChars) {
            open_line_.push_back(c);
        }
    }
}

std::deque<std::string> Console::recent_lines() const {
    std::deque<std::string> out = lines_;
    std::string open = plain_line(open_line_);
    if (!open.empty()) {
        out.push_back(std::move(open));
        if (out.size() > kKeptLines) out.pop_front();
    }
    return out;
}

void Console::echo_answer(std::string_view answer) {
    // Not part of what the next prompt is taken from: the answer is no question.
    std::string text = std::string(answer) + "\n";
    out_->write(text.data(), static_cast<std::streamsize>(text.size()));
    out_->flush();
    keep_lines(text);
}

std::string prompt_of(std::string_view printed) {
    // Text after a marker wins even over later lines: "Lumentrove> Gain?" followed by "0 to 1"
    // gives "Gain?". A bare marker changes neither candidate.
    std::string marked, last;
    while (!printed.empty()) {
        std::size_t nl = printed.find('\n');
        std::string line = plain_line(printed.substr(0, nl));
        printed.remove_prefix(nl == std::string_view::npos ? printed.size() : nl + 1);
        if (line.empty()) continue;
        if (auto rest = after_marker(line)) {
            if (!rest->empty()) marked = *rest;
        } else {
            last = line;
        }
    }
    return marked.empty() ? last : marked;
}

// Where the first prompt marker at or after `from` begins and ends in a plain line; npos when there is none.
static std::pair<std::size_t, std::size_t> first_marker(const std::string& line, std::size_t from) {
    for (std::size_t i = from; i + 10 <= line.size(); ++i) {
        if (strncasecmp(line.c_str() + i, "lumentrove", 10) != 0) continue;
        std::size_t j = i + 10;
        if (j < line.size() && line[j] == ' ') ++j;
        if (j < line.size() && line[j] == '>') return {i, j + 1};
    }
    return {std::string::npos, std::string::npos};
}

std::string command_of(std::string_view printed) {
    std::string line;
    while (!printed.empty() && line.empty()) {
        std::size_t nl = printed.find('\n');
        line = plain_line(printed.substr(0, nl));
        printed.remove_prefix(nl == std::string_view::npos ? printed.size() : nl + 1);
    }
    // From the first marker to the next one; a line without a marker is a question, not a heading.
    auto [at, after] = first_marker(line, 0);
    if (at == std::string::npos) return {};
    std::size_t next = first_marker(line, after).first;
    std::string head = line.substr(after, next == std::string::npos ? std::string::npos : next - after);
    while (!head.empty() && head.front() == ' ') head.erase(0, 1);
    while (!head.empty() && head.back() == ' ') head.pop_back();
    return head;
}

void Console::before_read() {
    flush();
    if (command_.empty()) command_ = command_of(heading_);
    if (!since_read_.empty()) {
        std::string p = prompt_of(since_read_);
        // A heading is no question: when the marked line is the command's heading, a later line that asks is.
        if (!command_.empty() && p == command_) {
            std::string last = last_line(since_read_);
            if (auto rest = after_marker(last)) last = *rest;  // the heading's own line asks nothing new
            if (!last.empty() && last != p && (last.back() == ':' || last.back() == '?')) p = std::move(last);
        }
        if (!p.empty()) prompt_ = std::move(p);
        since_read_.clear();
    }
    if (in_ == &std::cin && on_answer_wait) on_answer_wait(prompt_);
}

void Console::begin_command() {
    since_read_.clear();
    heading_.clear();
    command_.clear();
    prompt_.clear();
    refusal_.clear();
}

void Console::refuse(std::string_view s) {
    line(s);
    refusal_ = plain_line(s);
}

void Console::line(std::string_view s) {
    print(s);
    print("\n");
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
    before_read();
    std::string s;
    // Leading whitespace is skipped and the newline after the word stays in the stream; get_path
    // passes over it as an empty line.
    if (!(*in_ >> s)) return std::nullopt;
    return s;
}

int Console::read_char() {
    before_read();
    return in_->get();
}

std::optional<std::string> Console::read_line() {
    before_read();
    std::string s;
    if (!std::getline(*in_, s)) return std::nullopt;
    return s;
}

void Console::skip_rest_of_line() {
    for (int c = in_->peek(); c != EOF; c = in_->peek()) {
        in_->get();
        if (c == '\n') break;
    }
}

void Console::discard_pending_input() {
    if (in_ != &std::cin) return;
    flush();
    // Through the terminal's own buffer the check never waits, also at the end of input (no terminal).
    if (auto* terminal = dynamic_cast<TerminalInput*>(std::cin.rdbuf())) {
        if (terminal->text_waiting()) std::cin.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        return;
    }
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
        if (*t == "-c") return 'n';
    }
}

std::string expand_home(const std::string& name) {
    wordexp_t we;
    // With WRDE_NOCMD a command substitution is an error, so such a name comes back as typed.
    if (wordexp(name.c_str(), &we, WRDE_NOCMD) != 0) return name;
    std::string out;
    std::size_t words = we.we_wordc;
    // Unquoted blanks split words, so a run of blanks in the name shrinks to one; a wildcard may
    // add several words.
    for (std::size_t i = 0; i < words; ++i) {
        if (i) out += ' ';
        out += we.we_wordv[i];
    }
    wordfree(&we);
    return words ? out : name;
}

std::string Console::get_path(bool quiet, bool empty_answer) {
    if (!quiet) print("Enter file name: ");
    std::string raw;
    bool overlong = false;
    for (;;) {
        // The whole line as typed, so that no part of it is ever taken as the next answer; what lies beyond the
        // path limit is read and dropped, and the name refused below.
        raw.clear();
        overlong = false;
        before_read();
        int c;
        reading_path_ = true;
        while ((c = in_->get()) != EOF) {
            if (raw.size() > 2 * kMaxPathChars && c != '\n') {
                overlong = true;
                continue;
            }
            raw.push_back(static_cast<char>(c));
            if (c == '\n') break;
        }
        reading_path_ = false;
        if (raw.empty()) break;  // end of input
        if (raw == "\n" && !empty_answer) continue;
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
    if (!name.empty() && name[0] == '~') name = expand_home(name);
    if (blank_before_newline && !name.empty() && name.back() == ' ') name.pop_back();
    if (overlong || name.size() > kMaxPathChars) {
        printf("A file name may have at most %zu characters\n", kMaxPathChars);
        return "-c";
    }
    return name;
}

namespace {
bool exits_refused = false;  // a RefuseExits scope is open
}

RefuseExits::RefuseExits() : was_(exits_refused) { exits_refused = true; }
RefuseExits::~RefuseExits() { exits_refused = was_; }
bool leaving_ends_program() { return !exits_refused; }

void leave(int status) {
    if (exits_refused) {
        con.flush();
        throw ExitRefused{status};
    }
    if (release_audio_midi) release_audio_midi();
    con.flush();
    throw ExitRequest{status};
}
