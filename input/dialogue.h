// The steps every menu command shares: the preamble, the selection-mode check, words with "-c" cancelling, the
// not-selected notices, the refreshes after an edit and the file-name dialogue.
#pragma once

#include <functional>
#include <optional>
#include <string>

// The refusal of commands that work only in selection mode (the flat view, or the breakpoints shown).
inline constexpr char kSwitchToEditingMode[] = "Switch to Editing Mode: choose View > Flat or View > Breakpoints";

// What the commands on a sweep selection need, said when they refuse.
inline constexpr char kNeedsSweep[] = "it needs a sweep selection (a drag over breakpoints, or Select All)";

// The prompt marker, then a line the user typed ahead is dropped so that the dialogue never takes it.
void preamble();
// True in selection mode; otherwise refuses with "Invalid Selection Mode for: ", the command's name and what
// selection mode is.
bool selection_mode_or_report(const char* name);
// One word of a dialogue, at most 255 characters kept; nothing at the end of input. "-c" prints "Command
// cancelled" and also gives nothing, as the end of input does.
std::optional<std::string> read_word_or_cancel();
// Why a dialogue's answer cannot be taken, or "" when it can.
using AnswerCheck = std::function<std::string(const std::string& word)>;
// One word of a dialogue checked as it is given: a word `check` finds fault with gets the reason as a line, the
// rest of its line is dropped and `again` (the question) is printed before the word is read anew, until a good
// word, "-c" (after "Command cancelled") or the end of input, which both give nothing.
std::optional<std::string> read_checked_word(const std::string& again, const AnswerCheck& check);
// Checks for read_checked_word: a number as the standard conversion reads it whole (finite, nothing after it),
// and such a number without a fraction.
std::string number_fault(const std::string& word);
std::string whole_number_fault(const std::string& word);

// The number a word holds, as the standard text-to-double conversion reads it (0 for a word that is none).
double word_value(const std::string& word);
// The same number as a whole number, its fraction dropped; a value beyond the int range gives the nearest end of
// it and a word that is no number (or "nan") 0, so that any typed word converts safely.
int word_int(const std::string& word);
// True when `selected` is on; otherwise refuses with `notice`.
bool selected_or_report(const char* notice);

// Amplitude range: maxamp and minamp over every breakpoint.
void amplitude_range();
// After a pitch change: pitch, log-frequencies, phases, averages.
void pitch_refresh();
// After a time change: times, phases, averages.
void time_refresh();

// "Enter the audio file name (no extension): " and a quiet path into `name`; an empty answer takes the analysis
// file's name. Returns false when the answer is "-c" (after "Command cancelled") or input ended.
bool file_name_dialogue(std::string& name);
