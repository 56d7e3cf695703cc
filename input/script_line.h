// One line of a script as the program reads it: a menu path with its answers, a key, a sweep, or a file to write.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

enum class ScriptAction {
    none,       // a blank line or a comment
    menu,       // `path` names a menu entry
    key,        // `key`, `mods`, `special`
    select,     // a sweep over `time` and `freq`
    deselect,   // the same sweep taking the selection away
    save,       // Save As to `name`
    export_to,  // the export `format` to `name` (all partials, or the selection with `selected`)
    render,     // Synth > All to the sound file `name`
};

// A closed range of times (s) or frequencies (Hz); absent means the whole axis.
struct ScriptRange {
    double from = 0, to = 0;
};

struct ScriptLine {
    ScriptAction action = ScriptAction::none;
    std::vector<std::string> path;     // menu labels from the top ("Process", "Shift", "Gain...")
    std::vector<std::string> answers;  // the dialogue's answers, in order
    int key = 0;                       // character code, or special-key code when `special`
    int mods = 0;                      // Shift 1, Ctrl 2, Alt 4
    bool special = false;
    std::optional<ScriptRange> time, freq;
    std::string name;    // file to write
    std::string format;  // partials, spear, sdif, sdif-binary, cmix
    bool selected = false;
    bool with_float = false;  // render: the raw float file beside the sound file
};

// Reads one line; a text saying what is wrong when the line is none of the forms.
std::variant<ScriptLine, std::string> parse_script_line(std::string_view text);
// A key as a script names it ("=", "ctrl+z", "shift+space", "alt+7", "up", "Delete"); nothing for a name that is
// no key.
std::optional<ScriptLine> parse_key_name(std::string_view name);
// The export formats a script names, with the menu entries they run.
int export_menu_code(const std::string& format, bool selected);
