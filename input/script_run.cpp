// Running script lines through the program's own dispatch: the menu and key tables, the sweep, the dialogues
// answered from a string stream bound to the console.
#include "input/script_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <streambuf>

#include "synth/aiff.h"
#include "live/play_model.h"
#include "live/render_buffer.h"
#include "live/live_state.h"
#include "core/console.h"
#include "core/selection_state.h"
#include "core/settings.h"
#include "core/table.h"
#include "edit/selection.h"
#include "input/command_guard.h"
#include "input/command_steps.h"
#include "input/keyboard.h"
#include "input/menu.h"
#include "input/menu_tree.h"

namespace {

// Forwards the console's text to where it goes and keeps what the current command printed, so that a cancel
// can be told from a command that ran.
class KeptText : public std::streambuf {
public:
    explicit KeptText(std::streambuf* to) : to_(to) {}
    bool holds_line(std::string_view line) const {
        return text_.find(std::string(line) + "\n") != std::string::npos;
    }
    // The last line printed that holds more than blanks, without its colours.
    std::string last_line() const {
        std::size_t end = text_.find_last_not_of(" \t\n");
        if (end == std::string::npos) return {};
        std::size_t begin = text_.find_last_of('\n', end);
        std::string line = text_.substr(begin == std::string::npos ? 0 : begin + 1, end + 1 - (begin == std::string::npos ? 0 : begin + 1));
        for (std::size_t at; (at = line.find("\x1b[")) != std::string::npos;) line.erase(at, line.find('m', at) + 1 - at);
        return std::string(line.substr(std::min(line.size(), line.find_first_not_of(" \t"))));
    }

protected:
    int overflow(int c) override {
        if (c == traits_type::eof()) return traits_type::not_eof(c);
        char ch = static_cast<char>(c);
        keep(&ch, 1);
        return to_->sputc(ch);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        keep(s, n);
        return to_->sputn(s, n);
    }
    int sync() override { return to_->pubsync(); }

private:
    void keep(const char* s, std::streamsize n) {
        text_.append(s, static_cast<std::size_t>(n));
        constexpr std::size_t kKeep = 1 << 16;  // a command's last lines are what tells
        if (text_.size() > 2 * kKeep) text_.erase(0, text_.size() - kKeep);
    }
    std::streambuf* to_;
    std::string text_;
};

constexpr char kCancelAnswer[] = "-c";

// Runs `command` with the console reading `answers`, one a line. After the last answer the dialogue reads the
// cancel answer, so that a question left unanswered ends the command as a person's "-c" would.
std::string last_printed;  // the last line the latest command printed

template <class Command>
std::string answered(const std::vector<std::string>& answers, Command&& command) {
    std::string feed;
    for (const std::string& a : answers) feed += a + "\n";
    const std::size_t given = feed.size();
    feed += std::string(kCancelAnswer) + "\n";
    std::istringstream in(feed);
    KeptText kept(con.out().rdbuf());
    {
        std::ostream out(&kept);
        // The console goes back to its streams however the command ends (Quit ends the program from inside).
        struct Rebind {
            std::istream& in;
            std::ostream& out;
            ~Rebind() {
                con.flush();
                con.bind(in, out);
            }
        } usual{con.in(), con.out()};
        con.bind(in, out);
        con.begin_command();
        command();
    }
    last_printed = kept.last_line();

    if (!con.refusal().empty()) return con.refusal();
    in.clear();
    const std::streamoff read = in.tellg();
    if (read < 0 || static_cast<std::size_t>(read) > given) {
        std::string why = "the dialogue asks for more answers than the line gives";
        if (!con.dialogue_prompt().empty()) why += " (\"" + con.dialogue_prompt() + "\")";
        return why;
    }
    if (kept.holds_line("Command cancelled")) return "Command cancelled";
    if (feed.find_first_not_of(" \t\n", static_cast<std::size_t>(read)) < given)
        return "the line gives more answers than the dialogue asks for";
    return {};
}

std::string run_menu_entry(int code, const std::vector<std::string>& answers) {
    return answered(answers, [&] { run_menu_command(code, 0); });
}

std::string path_text(const std::vector<std::string>& path) {
    std::string s;
    for (const std::string& label : path) s += (s.empty() ? "" : " > ") + label;
    return s;
}

// The sweep's plot position of a time: the one that, turned back into a time as the selection does, just takes
// in `t` (from above for a lower bound, from below for an upper one), so that bounds are inclusive.
float time_position(double t, bool up) {
    const float span = sndlen - sndstart;
    if (!(span > 0)) return up ? 2.0f : -1.0f;
    float x = static_cast<float>((t - sndstart) / span);
    const float toward = up ? 1e30f : -1e30f;
    for (int i = 0; i < 64; ++i) {
        float back = sndstart + span * x;
        if (up ? back >= static_cast<float>(t) : back <= static_cast<float>(t)) break;
        x = std::nextafter(x, toward);
    }
    return x;
}

float freq_position(double f, bool up) {
    if (logpos) {
        // Log-frequencies are compared as the table holds them, so the bounds widen by a hair for rounding.
        if (!(f > 0) || !(minfreq > 0) || !(logmaxfreq > 0)) return -1.0f;
        double v = std::log2(f / minfreq) / logmaxfreq;
        return static_cast<float>(v + (up ? 1e-6 : -1e-6));
    }
    if (!(maxfreq > 0)) return up ? 2.0f : -1.0f;
    float y = static_cast<float>(f / maxfreq);
    const float toward = up ? 1e30f : -1e30f;
    for (int i = 0; i < 64; ++i) {
        float back = maxfreq * y;
        if (up ? back >= static_cast<float>(f) : back <= static_cast<float>(f)) break;
        y = std::nextafter(y, toward);
    }
    return y;
}

// The sweep a left-button drag over the ranges would make (Alt in the flat view for a deselection).
std::string sweep(const ScriptLine& line) {
    float x0 = -1, x1 = 2, y0 = -1, y1 = 2;
    if (line.time) {
        double lo = std::min(line.time->from, line.time->to), hi = std::max(line.time->from, line.time->to);
        x0 = time_position(lo, false);
        x1 = time_position(hi, true);
    }
    if (line.freq) {
        double lo = std::min(line.freq->from, line.freq->to), hi = std::max(line.freq->from, line.freq->to);
        y0 = freq_position(lo, false);
        y1 = freq_position(hi, true);
    }
    const bool take = line.action == ScriptAction::select;
    return answered(line.answers, [&] {
        run_guarded([&] {
            begin_gesture_step(take ? "Sweep selection" : "Sweep deselection", StepReach::noted);
            if (take) findBreakpoints(x0, x1, y0, y1);
            else deselectBreakpoints(x0, x1, y0, y1);
            end_gesture_step();
            publish_play_model();
            return true;
        });
    });
}

struct FileMark {
    bool exists = false;
    struct stat st {};
};

FileMark mark(const std::string& name) {
    FileMark m;
    m.exists = ::stat(name.c_str(), &m.st) == 0;
    return m;
}

bool written_since(const FileMark& before, const std::string& name) {
    FileMark now = mark(name);
    if (!now.exists) return false;
    if (!before.exists) return true;
    return now.st.st_ino != before.st.st_ino || now.st.st_size != before.st.st_size ||
           now.st.st_mtim.tv_sec != before.st.st_mtim.tv_sec || now.st.st_mtim.tv_nsec != before.st.st_mtim.tv_nsec;
}

// Runs the menu entry that writes `file`, and checks that it did.
std::string write_with(int code, std::vector<std::string> answers, const std::string& file) {
    FileMark before = mark(file);
    std::string why = run_menu_entry(code, answers);
    if (why.empty() && !written_since(before, file))
        why = "nothing written to " + file + (last_printed.empty() ? "" : " (" + last_printed + ")");
    return why;
}

std::string with_extension_dropped(const std::string& name, const std::string& ext) {
    if (name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0)
        return name.substr(0, name.size() - ext.size());
    return name;
}

// Synth > All... into a fresh file beside `name` (the dialogue's writer adds ".AIFF"), which then takes the name:
// a run never appends to a file already there, and an unfinished render never leaves a file of that name.
std::string render(const ScriptLine& line) {
    const std::string& name = line.name;
    struct stat st;
    if (::lstat(name.c_str(), &st) == 0) return name + " exists: nothing rendered";
    const std::string floats = with_extension_dropped(with_extension_dropped(name, ".aiff"), ".AIFF") + ".fp";
    if (line.with_float && ::lstat(floats.c_str(), &st) == 0) return floats + " exists: nothing rendered";
    std::string temp = name + ".XXXXXX.AIFF";
    const int fd = ::mkstemps(temp.data(), 5);
    if (fd < 0) return "cannot create a file beside " + name + ": " + std::strerror(errno);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    (void)::fchmod(fd, 0666 & ~mask);
    ::close(fd);
    std::vector<std::string> answers{temp.substr(0, temp.size() - 5)};
    answers.insert(answers.end(), line.answers.begin(), line.answers.end());
    std::string why = run_menu_entry(kMenuSynthAll, answers);
    if (why.empty() && (::stat(temp.c_str(), &st) != 0 || st.st_size == 0))
        why = "nothing written to " + name + (last_printed.empty() ? "" : " (" + last_printed + ")");
    if (why.empty() && ::link(temp.c_str(), name.c_str()) != 0) {
        if (errno == EEXIST) why = name + " exists: nothing rendered";
        else if (::rename(temp.c_str(), name.c_str()) != 0) why = "cannot name the sound " + name + ": " + std::strerror(errno);
    }
    ::unlink(temp.c_str());
    if (why.empty() && line.with_float) {
        FileMark before = mark(floats);
        std::string stem = floats.substr(0, floats.size() - 3);
        if (write2rawfloatfile(stem, fBuffer(), gRender.size.load()) != 0 || !written_since(before, floats))
            why = "nothing written to " + floats;
    }
    return why;
}

}  // namespace

std::string run_script_line(const ScriptLine& line) {
    switch (line.action) {
        case ScriptAction::none: return {};
        case ScriptAction::menu: {
            auto code = menu_code_of(line.path);
            if (!code) return "no menu entry \"" + path_text(line.path) + "\"";
            return run_menu_entry(*code, line.answers);
        }
        case ScriptAction::key:
            return answered(line.answers, [&] {
                if (line.special) dispatch_special(line.key, line.mods, 0, 0);
                else dispatch_key(static_cast<unsigned char>(line.key), line.mods, 0, 0);
            });
        case ScriptAction::select:
        case ScriptAction::deselect: return sweep(line);
        case ScriptAction::save: {
            std::vector<std::string> answers{line.name};
            answers.insert(answers.end(), line.answers.begin(), line.answers.end());
            return write_with(kMenuSaveAs, answers, line.name);
        }
        case ScriptAction::export_to: {
            // The partial list's dialogue adds ".pt" to the name it is given.
            const bool lisp = line.format == "partials";
            const std::string file = lisp ? with_extension_dropped(line.name, ".pt") + ".pt" : line.name;
            std::vector<std::string> answers{lisp ? with_extension_dropped(line.name, ".pt") : line.name};
            answers.insert(answers.end(), line.answers.begin(), line.answers.end());
            return write_with(export_menu_code(line.format, line.selected), answers, file);
        }
        case ScriptAction::render: return render(line);
    }
    return {};
}

int run_script(std::istream& script, const std::string& name) {
    std::string text;
    for (int number = 1; std::getline(script, text); ++number) {
        auto parsed = parse_script_line(text);
        std::string why;
        if (auto* bad = std::get_if<std::string>(&parsed)) why = *bad;
        else why = run_script_line(std::get<ScriptLine>(parsed));
        if (!why.empty()) {
            con.flush();
            std::cerr << name << ":" << number << ": " << why << std::endl;
            return 1;
        }
    }
    con.flush();
    return 0;
}
