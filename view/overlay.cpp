// The overlay texts: each line formatted as the program shows it, placed at x = 10 in window pixels.
#include "view/overlay.h"

#include "core/console.h"
#include "core/play_display.h"
#include "core/settings.h"
#include "core/table.h"
#include "core/selection_state.h"
#include "core/undo_history.h"
#include "view/view_state.h"

#include <algorithm>
#include <deque>

namespace {

// Turns the state of the table, view, playback and console into text labels and a few shapes in a
// draw list. The line functions only format strings from shared globals; the builders decide which
// of them appear and where. Help, undo and question rows count down from the top of the window,
// the information block counts up from the bottom, and the console panel takes the space between.
// The offsets of these blocks are tied to each other, so a row added to one has to be allowed for
// in the others.
constexpr float kTextX = 10;

// A line as the 256-byte buffer keeps it.
std::string line_of(std::string s) {
    if (s.size() > 255) s.resize(255);
    return s;
}

// Time, frequency and amplitude of a pick register, or empty when it names no breakpoint.
std::string pick_text(int p, int b, const char* tail) {
    // A register can hold indices the table does not have, so both are checked, the partial first
    // because the breakpoint test already indexes parray with it.
    if (p < 0 || p >= partials || b < 0 || b >= static_cast<int>(parray[p].size())) return "";
    const Breakpoint& bp = parray[p][b];
    return format("@[%d][%d]: %5.2fs %7.2fHz %5.2fdB%s", p, b, bp.time, bp.freq, bp.amp, tail);
}

std::string picks_text() {
    // Slots 0 and 1 hold partial and breakpoint of the latest pick, 2 and 3 those of the one
    // before, and 4 the number of picks. With two picks the latest is therefore printed first.
    int count = foundSubscriptions[4];
    if (count == 1) return pick_text(foundSubscriptions[0], foundSubscriptions[1], "  ");
    if (count == 2)
        return pick_text(foundSubscriptions[0], foundSubscriptions[1], "   ") +
               pick_text(foundSubscriptions[2], foundSubscriptions[3], "   ");
    return "";
}

}  // namespace

std::string info_line() {
    return line_of(format("Partials:%6d  Start: %0.2f  Length:%7.2f  f.max.= %8.2f  f.min= %6.2f  a.max= %6.3fdB",
                          partials, sndstart, sndlen, maxfreq, minfreq, maxamp));
}

std::string projection_line() {
    const char* projection = flat ? "flat" : "perspective";
    const char* axis = logpos ? "-log. frequency" : "";
    // Outside editing mode the shift directions and picks are left out. With X and Y both set the
    // line reads "Shift directions: XY", with X alone "Shift direction: X".
    if (editing_mode())
        return line_of(format("Projection: %s%s   Relative zoom: %5.2f   Shift direction%s %s%s     %s", projection,
                              axis, zoom, (X && Y) ? "s:" : ":", X ? "X" : "", Y ? "Y" : "", picks_text().c_str()));
    return line_of(format("Projection: %s%s   Relative zoom: %5.2f  %s ", projection, axis, zoom, " "));
}

std::string method_text() {
    // The sign of method selects the opposite variant of the same operation. For 2 and -2 the
    // printed sign comes from method, not from increment.
    switch (method) {
        case 1: return "Warp partial(s)\n";
        case -1: return "Harmonize partial(s)\n";
        case 2: return format("Amp: +%3.1f dB\n", increment);
        case -2: return format("Amp: -%3.1f dB\n", increment);
        case -3: return format("Env. follow (%d)\n", foundSubscriptions[0]);
        case 3: return format("Env. stray  (%d)\n", foundSubscriptions[0]);
        default: return "";
    }
}

std::string help_line(int row) {
    switch (row) {
        case 0:
            return format("Viewing controls: <Shift>L_mouse = move; <Ctrl>L_mouse = scale; %s",
                          flat ? "" : "<Alt>L_mouse = rot.");
        case 1:
            return format("Commands: %s R_mouse: Menu",
                          editing_mode() ? "L_mouse: (sweep-)select; <Shift>M_mouse: move selected partials;" : "");
        case 2:
            return format("H: help  I: info  S: staff C: coordinates %s M: midi %s %s\n", coord == 0 ? "on" : "off",
                          midi ? "on" : "off",
                          (selected && bps) ? "X,Y: shift direction; <Ctrl>delete: deselect" : "");
        default:
            // A blank stands in for an unset letter, so R is the second character either way.
            return format("%s%s\n",
                          (midi && gPlayDisplay.wheel_selects.load(std::memory_order_relaxed)) ? "W" : " ",
                          ran ? "R" : " ");
    }
}

std::string undo_line() {
    std::string name = view_state.gesture_step.empty() ? next_undo_name() : view_state.gesture_step;
    return name.empty() ? std::string{} : "Ctrl+Z undoes: " + name;
}

std::string answer_wait_line() {
    const std::string& command = view_state.answer_command;
    const std::string& prompt = view_state.answer_prompt;
    // When command and prompt are the same words, joining them would show the text twice.
    if (command.empty() || command == prompt) return line_of(prompt);
    return line_of(command + ": " + prompt);
}

std::string answer_edit_line() {
    // The cut comes after the key hints are appended, so an overlong answer loses the hints first.
    return line_of("Answer: " + answer_text_with_cursor(view_state.answer_line) + "   (Enter sends, Esc cancels" +
                   (con.reading_file_name() ? ", Tab completes)" : ")"));
}

void build_overlay(DrawList& out, int w, int h) {
    // Only this function empties the list; the two builders append, so a caller using one alone
    // starts from whatever the list holds.
    out.clear();
    build_table_overlay(out, w, h);
    build_dialogue_overlay(out, w, h);
}

void build_dialogue_overlay(DrawList& out, int w, int h) {
    constexpr float kRow = 13;
    // Help rows sit at 19, 32, 45 and 58 and the undo line at 71, so 84 is the next row. It stays
    // there even when help is hidden.
    float y = 19.0f + kRow * 5;
    if (view_state.answer_wait) {
        out.begin(Prim::text, Item::answer_wait);
        out.label(kTextX, y, 0, 0.54f, 0.4f, 0.1f, answer_wait_line());
        out.end();
        out.begin(Prim::text, Item::answer_line);
        out.label(kTextX, y + kRow, 0, 0.95f, 0.95f, 0.95f, answer_edit_line());
        out.end();
        y += 2 * kRow;
    }
    if (!view_state.answer_wait && !view_state.show_console) return;
    // Above the information block, as many of the last lines as fit, on a dark ground.
    const float top = y + 4, bottom = static_cast<float>(h) - 48;
    // For h = 600 without a dialogue, top is 88 and bottom 552, and 464 / 13 truncates to 35 rows.
    // A waiting dialogue moves top to 114 and leaves 33.
    const int rows = static_cast<int>((bottom - top) / kRow);
    // A low window gives a negative count, which the conversion to size_t below would turn into a
    // huge one.
    if (rows <= 0) return;
    std::deque<std::string> lines = con.recent_lines();
    const std::size_t shown = std::min(lines.size(), static_cast<std::size_t>(rows));
    const float panel_bottom = top + kRow * static_cast<float>(shown) + 4;
    // Runs draw in order, so the ground has to precede the text that lies on it.
    out.begin(Prim::quads, Item::console_panel);
    out.vertex(4, top, 0, 0, 0, 0, 0.75f);
    out.vertex(static_cast<float>(w - 4), top, 0, 0, 0, 0, 0.75f);
    out.vertex(static_cast<float>(w - 4), panel_bottom, 0, 0, 0, 0, 0.75f);
    out.vertex(4, panel_bottom, 0, 0, 0, 0, 0.75f);
    out.end();
    out.begin(Prim::text, Item::console_lines);
    // Skips the oldest lines: with 50 lines and 35 rows, the first one drawn is index 15.
    for (std::size_t i = 0; i < shown; ++i)
        out.label(kTextX, top + kRow * static_cast<float>(i + 1), 0, 0.7f, 0.75f, 0.7f,
                  line_of(lines[lines.size() - shown + i]));
    out.end();
}

void build_table_overlay(DrawList& out, int w, int h) {
    const float fh = static_cast<float>(h);
    const bool method_shown = gShowMethod != 0;
    // The method and gain lines are nested here, so hiding the information block hides them too.
    if (gShowInfo) {
        out.begin(Prim::text, Item::info);
        out.label(kTextX, fh - 6, 0, 0.35f, 0.4f, 0.0f, info_line());
        out.label(kTextX, fh - 19, 0, 0.35f, 0.4f, 0.0f, projection_line());
        out.end();
        if (method_shown) {
            out.begin(Prim::text, Item::method_line);
            std::string text = method_text();
            // Without a label the run stays empty and end() drops it.
            if (!text.empty()) out.label(kTextX, fh - 32, 0, 0.46f, 0.35f, 0.06f, text);
            out.end();
        }
        // Gain is shown relative to 0.2, so at exactly that value there is nothing to report.
        if (gPlayDisplay.live_playing.load(std::memory_order_relaxed) && live_gain != 0.2f) {
            out.begin(Prim::text, Item::gain_line);
            // The row depends on gShowMethod alone, so the gain line stays at the higher place
            // even when the method has no text.
            out.label(kTextX, method_shown ? fh - 45 : fh - 32, 0, 0.1f, 0.45f, 0.3f,
                      format("%4.1f[dB]\n", amp2db(live_gain / 0.2)));
            out.end();
        }
    }
    if (gShowHelp) {
        out.begin(Prim::text, Item::help);
        for (int row = 0; row < 4; ++row) out.label(kTextX, 19.0f + 13.0f * row, 0, 0.54f, 0.4f, 0.1f, help_line(row));
        std::string undo = undo_line();
        if (!undo.empty()) out.label(kTextX, 19.0f + 13.0f * 4, 0, 0.54f, 0.4f, 0.1f, undo);
        out.end();
    }
    // Plot x runs from 0 to 1 over the time range; a cursor outside it gets no label.
    if (gPlayDisplay.liveSynth.load(std::memory_order_relaxed) && tfsquare[0] >= 0 && tfsquare[0] <= 1) {
        out.begin(Prim::text, Item::live_label);
        out.label(static_cast<float>(square[0] + 6), static_cast<float>(square[1]), 0, 0.1f, 0.45f, 0.3f,
                  format("%c@ %6.3f s", W ? ' ' : '*', (sndlen - sndstart) * tfsquare[0]));
        out.end();
    }
    if (midi) {
        out.begin(Prim::line_loop, Item::midi_frame);
        out.vertex(0, 2, 0, 0.0f, 0.0f, 0.7f);
        out.vertex(0, fh, 0, 0.0f, 0.0f, 0.7f);
        out.vertex(static_cast<float>(w - 1), fh, 0, 0.0f, 0.0f, 0.7f);
        out.vertex(static_cast<float>(w - 1), 2, 0, 0.0f, 0.0f, 0.7f);
        out.end();
    }
}
