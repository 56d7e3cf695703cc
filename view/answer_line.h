// The answer line: what the window shows and edits while a console dialogue waits.
#pragma once

#include <cstddef>
#include <string>

struct AnswerLine {
    std::string text;
    std::size_t cursor = 0;  // characters of text before the cursor
};

// What a key did to the answer line.
enum class AnswerKey { edited, send, cancel, ignored };

// A typed character: printable ones go in at the cursor, Backspace and Delete take one out, Enter sends the
// text, Esc cancels, Tab completes a file name when the question is one (file_name).
AnswerKey answer_char(AnswerLine& line, unsigned char c, bool file_name);
// A special key (GLUT's codes): Left, Right, Home and End move the cursor.
AnswerKey answer_special(AnswerLine& line, int key);
// The text as drawn, with the cursor shown as '|'.
std::string answer_text_with_cursor(const AnswerLine& line);
