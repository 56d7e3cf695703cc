// Reading script lines: menu paths and answers, key names, sweeps and the file-writing words.
#include "input/script_line.h"

#include <cctype>
#include <cstdlib>

#include "input/key_table.h"
#include "input/menu.h"

namespace {

// Turns one line of script text into a ScriptLine, or into a message saying which form it fails to
// match. parse_script_line cuts the line at " | " into a head and its answers, and the first word
// of the head picks the form: keys, sweeps and the file-writing words have branches of their own,
// and any other head is read as a menu path. Nothing is carried out here and nothing is kept from
// one line to the next.
std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char matters: tolower is undefined for negative values, which a plain
    // char above 127 can be.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Pieces of `s` between the separators; each piece trimmed.
std::vector<std::string> split(std::string_view s, std::string_view sep) {
    std::vector<std::string> out;
    for (;;) {
        std::size_t at = s.find(sep);
        // With no separator left, `at` is npos and substr takes the whole remainder, so even empty
        // text gives one piece and callers may use front(). Separators cannot share a blank: "a |
        // | b" gives "a", "" and "b", but "a | | b" gives "a" and "| b".
        out.emplace_back(trim(s.substr(0, at)));
        if (at == std::string_view::npos) return out;
        s.remove_prefix(at + sep.size());
    }
}

std::vector<std::string> words(std::string_view s) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        std::size_t j = i;
        while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j]))) ++j;
        // Blanks at the end of the text leave j equal to i; without this test they would add an
        // empty word.
        if (j > i) out.emplace_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

// Accepts a word only when strtod consumes all of it, so "1.5" passes and "1.5s" does not. The
// test v != v is true only for NaN, which would make a range that compares false with everything.
std::optional<double> number(const std::string& w) {
    char* end = nullptr;
    double v = std::strtod(w.c_str(), &end);
    if (w.empty() || *end != '\0' || v != v) return std::nullopt;
    return v;
}

// "time T0 T1" and "freq F0 F1" in any order after the verb, or "all" alone.
std::variant<ScriptLine, std::string> parse_sweep(ScriptLine line, const std::vector<std::string>& w) {
    // Built from w[0], so the message shows the verb the user typed, select or deselect.
    const std::string usage = "a sweep reads \"" + w[0] + " all\", \"" + w[0] + " time T0 T1\", \"" + w[0] +
                              " freq F0 F1\" or both ranges (seconds, Hz)";
    // Both ranges stay absent, which stands for the whole of each axis.
    if (w.size() == 2 && w[1] == "all") return line;
    // One axis makes 1 + 3 = 4 words and both make 1 + 6 = 7. In "select time 0 1.5 freq 200 800"
    // the loop below finds axis names at i = 1 and i = 4.
    if (w.size() != 4 && w.size() != 7) return usage;
    for (std::size_t i = 1; i + 2 < w.size(); i += 3) {
        auto a = number(w[i + 1]), b = number(w[i + 2]);
        if (!a || !b || (w[i] != "time" && w[i] != "freq")) return usage;
        auto& range = w[i] == "time" ? line.time : line.freq;
        if (range) return usage;  // each axis once
        // The ends are stored as written, with no check that the first is the smaller.
        range = ScriptRange{*a, *b};
    }
    return line;
}

const std::string kExportFormats = "partials, spear, sdif, sdif-binary or cmix";

}  // namespace

// Gives -1 for a format it does not know, which parse_script_line uses to refuse the line. A
// format added here must also go into kExportFormats, which is only the text of the messages.
int export_menu_code(const std::string& format, bool selected) {
    if (format == "partials") return selected ? kMenuExportPartialsSelected : kMenuExportPartialsAll;
    if (format == "spear") return selected ? kMenuSpearSelected : kMenuSpearAll;
    if (format == "sdif") return selected ? kMenuSdifSelected : kMenuSdifAll;
    if (format == "sdif-binary") return selected ? kMenuSdifBinarySelected : kMenuSdifBinaryAll;
    if (format == "cmix") return selected ? kMenuCmixSelected : kMenuCmixAll;
    return -1;
}

std::optional<ScriptLine> parse_key_name(std::string_view name) {
    ScriptLine line;
    line.action = ScriptAction::key;
    // Modifier words before the key, each followed by '+'; the key itself may be '+'.
    for (;;) {
        std::size_t plus = name.find('+');
        // A '+' in first or last place ends the modifiers. "ctrl++" strips "ctrl" and leaves "+"
        // as the key, while "shift+" stays whole and is then refused as an unknown name.
        if (plus == std::string_view::npos || plus == 0 || plus + 1 == name.size()) break;
        std::string mod = lower(name.substr(0, plus));
        if (mod == "shift") line.mods |= kShiftMod;
        else if (mod == "ctrl" || mod == "control") line.mods |= kCtrlMod;
        else if (mod == "alt") line.mods |= kAltMod;
        else return std::nullopt;
        name.remove_prefix(plus + 1);
    }
    if (name.empty()) return std::nullopt;
    if (name.size() == 1) {
        int c = static_cast<unsigned char>(name[0]);
        // A capital implies Shift and Shift implies the capital, so "A" and "shift+a" give the
        // same key and mods. With Ctrl the code is then cut to its low five bits: "ctrl+z" becomes
        // 0x7a & 0x1f = 26.
        if (std::isupper(c)) line.mods |= kShiftMod;
        if (std::islower(c) && (line.mods & kShiftMod)) c = std::toupper(c);
        // The window system sends a letter held with Ctrl as its control character.
        if (std::isalpha(c) && (line.mods & kCtrlMod)) c &= 0x1f;
        line.key = c;
        return line;
    }
    static const std::pair<const char*, int> named[] = {{"space", ' '},  {"delete", 127}, {"del", 127},
                                                        {"escape", 27},  {"esc", 27},     {"return", '\r'},
                                                        {"enter", '\r'}, {"tab", '\t'},   {"backspace", 8}};
    // These are GLUT's special-key codes, which overlap the characters (100 is also 'd');
    // `special` is what tells them apart.
    static const std::pair<const char*, int> arrows[] = {{"left", 100}, {"up", 101}, {"right", 102}, {"down", 103}};
    const std::string n = lower(name);
    for (auto [word, code] : named)
        if (n == word) {
            line.key = code;
            return line;
        }
    for (auto [word, code] : arrows)
        if (n == word) {
            line.key = code;
            line.special = true;
            return line;
        }
    return std::nullopt;
}

std::variant<ScriptLine, std::string> parse_script_line(std::string_view text) {
    text = trim(text);
    ScriptLine line;
    if (text.empty() || text.front() == '#') return line;
    std::vector<std::string> parts = split(text, " | ");
    std::string head = parts.front();
    line.answers.assign(parts.begin() + 1, parts.end());
    std::vector<std::string> w = words(head);
    const std::string verb = w.empty() ? std::string() : w[0];

    if (verb == "key") {
        if (w.size() != 2) return std::string("a key line reads \"key NAME\", such as \"key =\" or \"key ctrl+z\"");
        auto key = parse_key_name(w[1]);
        if (!key) return "no key is called \"" + w[1] + "\"";
        // parse_key_name returns a fresh ScriptLine, so the answers split off above have to be
        // carried over.
        key->answers = line.answers;
        return *key;
    }
    if (verb == "select" || verb == "deselect") {
        line.action = verb == "select" ? ScriptAction::select : ScriptAction::deselect;
        if (verb == "select" && w.size() == 2 && w[1] == "none") {
            // Clearing the selection has no sweep form, so it is rewritten as the menu entry that
            // does it.
            line.action = ScriptAction::menu;
            line.path = {"Edit", "Select", "None"};
            return line;
        }
        return parse_sweep(line, w);
    }
    // The file names are the rest of the line, so that they may hold blanks.
    auto rest_after = [&](std::size_t n_words) {
        std::string_view r = trim(head);
        // Each turn drops the next word and the blanks after it; r starts with that word, so find
        // hits it at once. For "export spear selected my file.txt" three turns leave "my
        // file.txt".
        for (std::size_t i = 0; i < n_words; ++i) r = trim(r.substr(r.find(w[i]) + w[i].size()));
        return std::string(r);
    };
    if (verb == "save" || verb == "render") {
        line.action = verb == "save" ? ScriptAction::save : ScriptAction::render;
        line.name = rest_after(1);
        if (verb == "render" && line.name.rfind("--float ", 0) == 0) {
            line.with_float = true;
            // Eight is the length of "--float " with its blank.
            line.name = std::string(trim(std::string_view(line.name).substr(8)));
        }
        if (line.name.empty()) return "\"" + verb + "\" needs a file name";
        return line;
    }
    if (verb == "export") {
        line.action = ScriptAction::export_to;
        if (w.size() < 3) return "an export reads \"export FORMAT [selected] NAME\", FORMAT one of " + kExportFormats;
        line.format = w[1];
        // "selected" counts as the option only when a name follows; "export spear selected" writes
        // all partials to a file called selected.
        line.selected = w[2] == "selected" && w.size() > 3;
        line.name = rest_after(line.selected ? 3 : 2);
        if (export_menu_code(line.format, line.selected) < 0)
            return "no export format \"" + line.format + "\": one of " + kExportFormats;
        return line;
    }
    line.action = ScriptAction::menu;
    line.path = split(head, " > ");
    for (const std::string& label : line.path)
        if (label.empty()) return std::string("a menu path has a label on each side of every \" > \"");
    return line;
}
