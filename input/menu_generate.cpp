// Menu commands of the Generate menu and Pick...: replicas, harmonics, arbitrary partials, pick by criteria.
#include <string>

#include "core/console.h"
#include "core/selection_state.h"
#include "edit/generators.h"
#include "edit/pick.h"
#include "input/dialogue.h"
#include "input/menu.h"
#include "input/menu_commands.h"
#include "input/menu_state.h"

namespace {

// The limit counts the characters before the newline that menu_arbitrary appends, so
// arbitrary_partials gets at most 100.
constexpr std::size_t kLineBuffer = 99;  // characters an Arbitrary line keeps

bool menu_replicate(const MenuContext&) {
    preamble();
    con.print("Replicate selected partials...\t ");
    if (!selected_or_report("nothing selected")) return false;
    con.print("Enter: <destination_time> (-1 = @end)\n\t");
    auto word = read_word_or_cancel();
    if (!word) return false;
    // The word is passed on as typed. Turning it into a time, and giving -1 its meaning as the
    // end, is left to replicate_selections.
    replicate_selections(*word);
    return true;
}

// The type and decay fields keep one character: a longer word gives its first.
bool menu_harmonics(const MenuContext&) {
    preamble();
    con.print("Generate artificial harmonics...\t ");
    if (!selected_or_report("nothing selected")) return false;
    con.line("Enter: <number>, <type>, <order>, <amp.decay>");
    con.line("       <type>: a = all, e = even, o = odd, p = prime harmonics");
    auto number = read_word_or_cancel();
    if (!number) return false;
    // Each read is made only if the one before it gave a word, so testing decay alone covers all
    // three. If the input ends after "5 a 2", decay is empty and the command stops.
    auto type = con.read_token();
    auto order = type ? con.read_token() : std::nullopt;
    auto decay = order ? con.read_token() : std::nullopt;
    if (!decay) return false;
    // menu_state is written only after all four words have arrived, so an answer that breaks off
    // leaves the earlier arguments in place. For "5 odd 2 e" the fields become 5, 'o', 2 and 'e'.
    menu_state.iarg0 = word_int(*number);
    menu_state.carg0 = (*type)[0];
    menu_state.iarg1 = word_int(*order);
    menu_state.carg1 = (*decay)[0];
    artificial_harmonics(menu_state.iarg0, menu_state.carg0, menu_state.iarg1, menu_state.carg1);
    return true;
}

bool menu_arbitrary(const MenuContext&) {
    preamble();
    con.print("\nGenerate arbitrary partials...\t ");
    if (!selected_or_report("nothing selected")) return false;
    con.print("Enter: <freq_mult1> <freq_mult2> ...[c|r|q|e|b]\n\t");
    std::optional<std::string> line;
    // Empty lines are skipped, including one left over from earlier input. The loop ends with a
    // line that has text, or leaves the command at the end of input.
    do {
        line = con.read_line();
        if (!line) return false;
    } while (line->empty());
    if (line->size() > kLineBuffer) line->resize(kLineBuffer);
    // The whole line has to be "-c" to cancel. In "2 3 -c" the last word is passed to
    // arbitrary_partials with the rest.
    if (*line == "-c") {
        con.line("Command cancelled");
        return false;
    }
    con.line(*line);
    arbitrary_partials(*line + "\n");
    return true;
}

// The pick dialogue reads from wherever the console input stands: no preamble.
bool menu_pick(const MenuContext&) {
    // Pick needs only the right mode. Unlike the other three commands it does not ask for an
    // existing selection, since choosing partials is its purpose.
    if (!selection_mode()) {
        con.line("Switch to Editing Mode");
        return false;
    }
    con.line("Pick partials:");
    pick();
    return true;
}

constexpr MenuBinding kGenerateCommands[] = {
    {kMenuReplicate, menu_replicate, "Replicate"},
    {kMenuHarmonics, menu_harmonics, "Harmonics"},
    {kMenuArbitrary, menu_arbitrary, "Arbitrary"},
    {kMenuPick, menu_pick, "Pick"},
};

}  // namespace

std::span<const MenuBinding> generate_menu_commands() { return kGenerateCommands; }
