// The steps every menu command shares: the preamble, the selection-mode check, words with "-c" cancelling, the
// not-selected notices, the refreshes after an edit and the file-name dialogue.
#pragma once

#include <optional>
#include <string>

// The prompt marker, then a line the user typed ahead is dropped so that the dialogue never takes it.
void preamble();
// True in selection mode; otherwise prints "Invalid Selection Mode for: " and the command's name.
bool selection_mode_or_report(const char* name);
// One word of a dialogue, at most 255 characters kept; nothing at the end of input. "-c" prints "Command
// cancelled" and also gives nothing, as the end of input does.
std::optional<std::string> read_word_or_cancel();
// The number a word holds, as the standard text-to-double conversion reads it (0 for a word that is none).
double word_value(const std::string& word);
// The same number as a whole number, its fraction dropped; a value beyond the int range gives the nearest end of
// it and a word that is no number (or "nan") 0, so that any typed word converts safely.
int word_int(const std::string& word);
// True when `selected` is on; otherwise prints `notice` as a line.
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
