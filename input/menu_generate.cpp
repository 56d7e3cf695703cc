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

// A longer line is cut, not refused: 120 characters become the first 99, and the newline added
// afterwards makes 100.
constexpr std::size_t kLineBuffer = 99;  // characters an Arbitrary line keeps
constexpr const char* kGenerateNothingSelected =
    "nothing selected: it needs selected runs of three or more breakpoints";

bool menu_replicate(const MenuContext&) {
    preamble();
    con.print("Replicate selected partials...\t ");
    if (!selected_or_report(kGenerateNothingSelected)) return false;
    const std::string question = "Enter: <destination_time> (-1 = @end)\n\t";
    con.print(question);
    auto word = read_checked_word(question, [](const std::string& w) {
        std::string why = number_fault(w);
        // Values of zero or less are refused unless the text starts in one of the two allowed
        // ways. "2.5" passes on its value and "-1" on its prefix, while "-2" and "0" are asked
        // again.
        if (why.empty() && word_value(w) <= 0 && !w.starts_with("-1") && !w.starts_with("0."))
            why = "The destination must be a time after 0 s, or -1 for the end";
        return why;
    });
    if (!word) return false;
    // The word is passed on as typed; the check above converted it only to test it.
    replicate_selections(*word);
    return true;
}

// The type and decay fields keep one character: a longer word gives its first.
bool menu_harmonics(const MenuContext&) {
    preamble();
    con.print("Generate artificial harmonics...\t ");
    if (!selected_or_report(kGenerateNothingSelected)) return false;
    con.line("Enter: <number>, <type>, <order>, <amp.decay>");
    con.line("       <type>: a = all, e = even, o = odd, p = prime harmonics");
    // Each answer is checked as it comes; a faulty one is asked again on its own.
    auto number = read_checked_word("Enter: <number> (1 to 511)\n", [](const std::string& w) {
        // The general number test comes first, then the generator's own limit, then the minimum of
        // 1. The first fault found is the one reported.
        std::string why = whole_number_fault(w);
        if (why.empty()) why = harmonics_number_refusal(word_int(w));
        if (why.empty() && word_int(w) < 1) why = "The number of harmonics must be at least 1";
        return why;
    });
    if (!number) return false;
    // Kept for the checks that follow: the type is judged against this number, and the order
    // against both number and type. The questions therefore cannot change places.
    const int n = word_int(*number);
    auto type = read_checked_word("Enter: <type> (a = all, e = even, o = odd, p = prime harmonics)\n",
                                  [n](const std::string& w) { return harmonics_type_refusal(n, w[0]); });
    if (!type) return false;
    const char t = (*type)[0];
    // The order is compared with the earlier answers only once it is known to be a whole number.
    auto order = read_checked_word("Enter: <order>\n", [n, t](const std::string& w) {
        std::string why = whole_number_fault(w);
        return why.empty() ? harmonics_order_refusal(n, t, word_int(w)) : why;
    });
    if (!order) return false;
    auto decay = read_checked_word("Enter: <amp.decay> (c, l, r, q, e or b)\n",
                                   [](const std::string& w) { return harmonics_decay_refusal(w[0]); });
    if (!decay) return false;
    // The answers reach menu_state only after all four are accepted, so a dialogue abandoned
    // halfway leaves the earlier values there and generates nothing.
    menu_state.iarg0 = n;
    menu_state.carg0 = t;
    menu_state.iarg1 = word_int(*order);
    menu_state.carg1 = (*decay)[0];
    artificial_harmonics(menu_state.iarg0, menu_state.carg0, menu_state.iarg1, menu_state.carg1);
    return true;
}

bool menu_arbitrary(const MenuContext&) {
    preamble();
    con.print("\nGenerate arbitrary partials...\t ");
    if (!selected_or_report(kGenerateNothingSelected)) return false;
    con.print("Enter: <freq_mult1> <freq_mult2> ...[c|r|q|e|b]\n\t");
    std::optional<std::string> line;
    // Blank lines are passed over and the read repeated; a read that yields no line at all ends
    // the command.
    do {
        line = con.read_line();
        if (!line) return false;
    } while (line->empty());
    if (line->size() > kLineBuffer) line->resize(kLineBuffer);
    // Only a line that is exactly "-c" cancels. Anything longer, such as "-c 2", goes on to the
    // generator as input.
    if (*line == "-c") {
        con.line("Command cancelled");
        return false;
    }
    // Echoed after the cut, so the console shows the text that is really used.
    con.line(*line);
    arbitrary_partials(*line + "\n");
    return true;
}

// The pick dialogue reads from wherever the console input stands: no preamble.
bool menu_pick(const MenuContext&) {
    // Pick needs the right mode but no existing selection, unlike the three generators above.
    if (!selection_mode()) {
        con.refuse(kSwitchToEditingMode);
        return false;
    }
    con.line("Pick partials:");
    pick();
    return true;
}

// Each row names its undo step and keeps the default reach, StepReach::noted. A command added here
// must therefore note each partial before writing it, or set another reach.
constexpr MenuBinding kGenerateCommands[] = {
    {kMenuReplicate, menu_replicate, "Replicate"},
    {kMenuHarmonics, menu_harmonics, "Harmonics"},
    {kMenuArbitrary, menu_arbitrary, "Arbitrary"},
    {kMenuPick, menu_pick, "Pick"},
};

}  // namespace

std::span<const MenuBinding> generate_menu_commands() { return kGenerateCommands; }
