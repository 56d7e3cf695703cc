// The steps every menu command shares.
#include "input/dialogue.h"

#include <climits>
#include <cmath>
#include <cstdlib>

#include "core/console.h"
#include "core/selection_state.h"
#include "core/settings.h"
#include "core/table.h"

namespace {
constexpr std::size_t kWordBuffer = 255;  // characters a dialogue word keeps
}

void preamble() {
    con.m();
    con.discard_pending_input();
}

bool selection_mode_or_report(const char* name) {
    if (selection_mode()) return true;
    con.refuse(format("Invalid Selection Mode for: %s: choose View > Flat or View > Breakpoints first", name));
    return false;
}

std::optional<std::string> read_word_or_cancel() {
    auto word = con.read_token();
    if (!word) return std::nullopt;
    if (word->size() > kWordBuffer) word->resize(kWordBuffer);
    if (*word == "-c") {
        con.line("Command cancelled");
        return std::nullopt;
    }
    return word;
}

std::optional<std::string> read_checked_word(const std::string& again, const AnswerCheck& check) {
    for (;;) {
        auto word = read_word_or_cancel();
        if (!word) return std::nullopt;
        std::string why = check(*word);
        if (why.empty()) return word;
        con.line(why);
        // Whatever else was typed on the line goes too; left there, its next word would be taken
        // as the new answer to this question.
        con.skip_rest_of_line();
        con.print(again);
    }
}

std::string number_fault(const std::string& word) {
    char* end = nullptr;
    double v = std::strtod(word.c_str(), &end);
    // Without a number ("abc" or an empty word) end stays at the start; trailing text as in "12x"
    // stops it before the terminator; "nan", "inf" and an overflow such as "1e999" parse whole but
    // are not finite.
    if (end == word.c_str() || *end != '\0' || !std::isfinite(v))
        return format("\"%s\" is not a number: type one (or -c to cancel)", word.c_str());
    return {};
}

std::string whole_number_fault(const std::string& word) {
    // The number test comes first, so only finite values reach the floor comparison: "3.0" passes,
    // "3.5" fails against its floor 3. Size is not checked: "1e10" passes, and word_int turns it
    // into INT_MAX.
    if (!number_fault(word).empty() || word_value(word) != std::floor(word_value(word)))
        return format("\"%s\" is not a whole number: type one (or -c to cancel)", word.c_str());
    return {};
}

double word_value(const std::string& word) { return std::atof(word.c_str()); }

int word_int(const std::string& word) {
    double v = word_value(word);
    // NaN fails both range comparisons below, so it needs its own test. All three precede the
    // cast, which is undefined for a double outside the int range; "-2.7" reaches it and gives -2.
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT_MAX;
    if (v <= -2147483648.0) return INT_MIN;
    return static_cast<int>(v);
}

bool selected_or_report(const char* notice) {
    if (selected) return true;
    con.refuse(notice);
    return false;
}

void amplitude_range() { compute_amp_range(); }

void pitch_refresh() {
    recompute_all_pitch();
    refresh_logfreq();
    recompute_all_phase();
    averages(partials);
}

void time_refresh() {
    recompute_times();
    recompute_all_phase();
    averages(partials);
}

bool file_name_dialogue(std::string& name) {
    con.print("Enter the audio file name (no extension): ");
    std::string answer = con.get_path(true);
    if (answer == "-c") {
        con.line("Command cancelled");
        return false;
    }
    // A cancelled dialogue returns before this, leaving the caller's name as it was.
    name = answer.empty() ? afname : answer;
    return true;
}
