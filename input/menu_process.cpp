// Menu commands of the Process menu: fades, gain, pitch and time shifts, scale, mirror, retrogression and the
// spectral envelope.
#include <fcntl.h>

#include <cmath>
#include <cstdio>
#include <optional>

#include "core/console.h"
#include "core/ratio.h"
#include "core/regular_file.h"
#include "core/selection_state.h"
#include "core/table.h"
#include "edit/level_pitch_time.h"
#include "edit/scaling.h"
#include "input/dialogue.h"
#include "input/menu.h"
#include "input/menu_commands.h"

namespace {

// The checks every Process command but Mirror, Retro and Envelope makes. An empty selection still redraws.
enum class Gate { go, refuse, redraw };
// The mode is tested before the selection, so outside selection mode the report is about the mode
// alone. Callers hand the outcome on with "return g == Gate::redraw": a refused command returns
// false, an empty selection returns true, and neither reaches the edit.
Gate process_gate(const char* name) {
    if (!selection_mode_or_report(name)) return Gate::refuse;
    if (!selected_or_report(format("Lumentrove> nothing selected: %s needs selected breakpoints", name).c_str()))
        return Gate::redraw;
    return Gate::go;
}

bool menu_fade_in(const MenuContext&) {
    con.print("Process: Fade: In\t ");
    if (Gate g = process_gate("Fade In"); g != Gate::go) return g == Gate::redraw;
    con.line("Lumentrove > Fade In");
    // One function fades both ways: 1 fades in, and the 0 passed by menu_fade_out fades out.
    fade(1);
    // Has to follow the edit, since the fade changes the levels it works from.
    amplitude_range();
    return true;
}

bool menu_fade_out(const MenuContext&) {
    con.print("Process: Fade: Out\t ");
    if (Gate g = process_gate("Fade Out"); g != Gate::go) return g == Gate::redraw;
    con.line("Lumentrove > Fade Out");
    fade(0);
    amplitude_range();
    recompute_all_phase();
    return true;
}

bool menu_gain(const MenuContext&) {
    preamble();
    con.print("Process: Shift:\tGain\t ");
    if (Gate g = process_gate("Gain Shift"); g != Gate::go) return g == Gate::redraw;
    // Kept in a variable because the same text is printed here and handed to read_checked_word
    // along with the check.
    const std::string question = "Lumentrove > Enter gain shift (dB):\n             ";
    con.print(question);
    auto word = read_checked_word(question, number_fault);
    // Without an accepted word the command ends here, before any level has changed.
    if (!word) return false;
    gain(static_cast<float>(word_value(*word)));
    amplitude_range();
    return true;
}

// "v" before the factor makes the shift glide over each selected run.
bool menu_pitch(const MenuContext&) {
    preamble();
    con.print("Process: Shift:  Pitch\t ");
    if (Gate g = process_gate("Pitch Shift"); g != Gate::go) return g == Gate::redraw;
    con.print("Lumentrove > Enter pitch shift factor:\n             ");
    // Read as a plain token because the first word may be the letter v; the cancel word is
    // therefore tested by hand below.
    auto word = con.read_token();
    if (!word) return false;
    // For the input "v 3/2" the first token sets varying and the second, 3/2, replaces it as the
    // factor.
    bool varying = *word == "v";
    if (varying) {
        word = con.read_token();
        if (!word) return false;
    }
    con.line(*word);
    // Tested after the optional v, so both "-c" and "v -c" cancel before a factor is converted or
    // a pitch is changed.
    if (*word == "-c") {
        con.line("Command cancelled");
        return false;
    }
    float factor = string2ratio(*word);
    if (varying)
        va_pitch(factor);
    else
        pitch(factor);
    // Shared by both kinds of shift, and run once the pitches have their new values.
    pitch_refresh();
    return true;
}

bool menu_time(const MenuContext&) {
    preamble();
    con.print("Process: Shift: Time\t");
    if (Gate g = process_gate("Time Shift"); g != Gate::go) return g == Gate::redraw;
    const std::string question = "Lumentrove > Enter time shift value:\n             ";
    con.print(question);
    auto word = read_checked_word(question, number_fault);
    if (!word) return false;
    timesh(static_cast<float>(word_value(*word)));
    // The phases are recomputed from the shifted times, so this has to come after timesh.
    recompute_all_phase();
    return true;
}

bool menu_scale(const MenuContext&) {
    preamble();
    con.print("Process: Scale...  ");
    if (Gate g = process_gate("Scale"); g != Gate::go) return g == Gate::redraw;
    con.print("Arguments: time-stretch freq.exponent gain-compand\nArguments: ");
    // The size test runs only on a word that number_fault accepts, so word_value never sees a
    // malformed one here. An empty result means accepted: "2" gives an empty string, "0.05" gives
    // the time-stretch message, and a word that is no number keeps the message of number_fault.
    auto word = read_checked_word("Arguments: time-stretch\nArguments: ", [](const std::string& w) {
        std::string why = number_fault(w);
        return why.empty() && std::fabs(word_value(w)) < 0.1 ? std::string("Time-stretch must be > 0.1") : why;
    });
    if (!word) return false;
    float stretch = static_cast<float>(word_value(*word));
    // Input that ends before the last argument ends the command: a missing exponent or compander would
    // otherwise flatten the selection.
    auto exponent_word = read_checked_word("Arguments: freq.exponent\nArguments: ", number_fault);
    if (!exponent_word) return false;
    auto compand_word = read_checked_word("Arguments: gain-compand\nArguments: ", number_fault);
    if (!compand_word) return false;
    float exponent = static_cast<float>(word_value(*exponent_word));
    float compand = static_cast<float>(word_value(*compand_word));
    con.printf("%f\t%f\t%f\n", stretch, exponent, compand);
    // Runs only when all three words were accepted, so giving up at any prompt leaves the
    // selection as it was. The refreshes below work from the scaled values and must stay after it.
    newscale(stretch, exponent, compand);
    recompute_all_pitch();
    refresh_logfreq();
    time_refresh();
    return true;
}

bool menu_mirror(const MenuContext&) {
    preamble();
    // Only the mode is checked, not whether anything is selected, so an empty selection still gets
    // the question.
    if (!selection_mode_or_report("Mirror")) return false;
    con.print("Process: Mirror...\t ");
    con.print("Lumentrove > Enter mirror freq:\n             ");
    con.print(">0 ->freq. mirror, <0 ->pitch mirror\n             ");
    con.print(" 0 ->cancel\n             ");
    auto word = read_checked_word("Lumentrove > Enter mirror freq:\n             ", number_fault);
    if (!word) return false;
    float m = static_cast<float>(word_value(*word));
    // Zero passes number_fault as a valid number, so the cancel value is caught here, before the
    // sign chooses a mirror.
    if (m == 0) {
        con.line("Command cancelled");
        return false;
    }
    // The sign picks the kind of mirror and the magnitude is its frequency: 440 calls
    // mirror3d(440), while -440 calls mirror_pitch(440).
    if (m > 0)
        mirror3d(m);
    else
        mirror_pitch(-m);
    pitch_refresh();
    return true;
}

bool menu_retro(const MenuContext&) {
    preamble();
    con.print("Process: Retrogression \t ");
    if (!selection_mode_or_report("Retro")) return false;
    con.print("Retro: [@|*]\n\t");
    con.print("@ = internal  retrogression\n\t");
    con.print("* = selected group reversal\n\t");
    auto word = read_word_or_cancel();
    // A cancelled or missing answer leaves before either kind of reversal has touched the times.
    if (!word) return false;
    if (*word == "@")
        retro();
    else if (*word == "*")
        reverse();
    time_refresh();
    return true;
}

// Spectral envelopes are not applied yet: the command only checks that the file can be read.
bool menu_envelope(const MenuContext&) {
    preamble();
    con.print("Enter SDIF Spectral Envelope file name:\nlumentrove> ");
    auto word = con.read_token();
    if (!word) return false;
    if (*word == "-c") {
        con.line("operation cancelled");
        return false;
    }
    con.line(*word);
    std::string why;
    // The file is closed as soon as it opens; nothing is read from it.
    if (std::FILE* f = fopen_regular(*word, O_RDONLY, "r", why))
        std::fclose(f);
    else
        con.printf("Can't open file \"%s\"\n", word->c_str());
    con.wip();
    return true;
}

// Each row ties an item code to its handler and to the name of its step. The codes are the ones
// the Fade, Shift and Process menus of the menu tree carry, so a new command needs an entry in
// both places.
constexpr MenuBinding kProcessCommands[] = {
    {kMenuFadeIn, menu_fade_in, "Fade In"}, {kMenuFadeOut, menu_fade_out, "Fade Out"},
    {kMenuGain, menu_gain, "Gain"}, {kMenuPitch, menu_pitch, "Pitch"},
    {kMenuTime, menu_time, "Time"}, {kMenuScale, menu_scale, "Scale"},
    {kMenuMirror, menu_mirror, "Mirror"}, {kMenuRetro, menu_retro, "Retro"},
    {kMenuEnvelope, menu_envelope, "Envelope"},
};

}  // namespace

// The span points into a constant array with static storage, so it stays valid for the whole run.
std::span<const MenuBinding> process_menu_commands() { return kProcessCommands; }
