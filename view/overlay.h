// The overlay over the scene: information block, method and gain lines, help block, the line of a waiting
// dialogue, live-cursor label, MIDI frame.
#pragma once

#include <string>

#include "view/draw_list.h"

// The lines of the information block (line 2 depends on editing mode and the picks).
std::string info_line();
std::string projection_line();
// The method line for the current `method`; empty for a method that has no text.
std::string method_text();
// The four lines of the help block.
std::string help_line(int row);
// The help block's line above them naming the step Ctrl+Z undoes next (empty when there is none): during a
// gesture that changed something, the gesture itself.
std::string undo_line();
// "<command>: <question>" (the question alone when the command printed no heading), drawn below the help block
// and its undo line while a dialogue waits.
std::string answer_wait_line();
// "Answer: <typed text with the cursor as |>" and what the keys do, below the question.
std::string answer_edit_line();

// Fills `out` with the overlay of a w x h window, in window pixels with y growing downwards: the table's part
// and then the dialogue's.
void build_overlay(DrawList& out, int w, int h);
// The part that shows the table and the view: information, method, gain, help, live label, MIDI frame.
void build_table_overlay(DrawList& out, int w, int h);
// The part that shows the console: a waiting dialogue's question and answer line, and the console panel (shown
// while a dialogue waits or when switched on) with the last console lines that fit; appended to `out`.
void build_dialogue_overlay(DrawList& out, int w, int h);
