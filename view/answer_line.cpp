// Editing the answer line with the window's keys.
#include "view/answer_line.h"

#include <GL/freeglut.h>

#include "core/console.h"
#include "core/file_completion.h"

AnswerKey answer_char(AnswerLine& line, unsigned char c, bool file_name) {
    // Clamped first because erase and insert throw std::out_of_range for a position past the end
    // of the text.
    if (line.cursor > line.text.size()) line.cursor = line.text.size();
    switch (c) {
        case '\r':
        case '\n': return AnswerKey::send;
        case 27: return AnswerKey::cancel;
        case 8:  // Backspace
            if (line.cursor == 0) return AnswerKey::ignored;
            // The cursor steps back before the erase: "abc" with the cursor at 2 loses index 1 and
            // becomes "ac" with the cursor at 1.
            line.text.erase(--line.cursor, 1);
            return AnswerKey::edited;
        case 127:  // Delete
            if (line.cursor == line.text.size()) return AnswerKey::ignored;
            line.text.erase(line.cursor, 1);
            return AnswerKey::edited;
        case '\t': {
            // Completion works on the whole text, so it runs only with the cursor at the end,
            // where no tail follows it.
            if (!file_name || line.cursor != line.text.size()) return AnswerKey::ignored;
            std::string done = complete_file_name(line.text);
            if (done == line.text) return AnswerKey::ignored;
            line.text = std::move(done);
            line.cursor = line.text.size();
            return AnswerKey::edited;
        }
        default: break;
    }
    // Control characters not handled above are dropped, while bytes from 128 up pass; a full line
    // refuses further typing but can still be shortened.
    if (c < ' ' || line.text.size() >= kMaxPathChars) return AnswerKey::ignored;
    line.text.insert(line.cursor++, 1, static_cast<char>(c));
    return AnswerKey::edited;
}

AnswerKey answer_special(AnswerLine& line, int key) {
    std::size_t at = line.cursor;
    switch (key) {
        case GLUT_KEY_LEFT: at = at > 0 ? at - 1 : 0; break;
        case GLUT_KEY_RIGHT: at = at < line.text.size() ? at + 1 : at; break;
        case GLUT_KEY_HOME: at = 0; break;
        case GLUT_KEY_END: at = line.text.size(); break;
        default: return AnswerKey::ignored;
    }
    // A move that goes nowhere, such as Left at 0, reports ignored rather than edited.
    if (at == line.cursor) return AnswerKey::ignored;
    line.cursor = at;
    return AnswerKey::edited;
}

std::string answer_text_with_cursor(const AnswerLine& line) {
    std::string s = line.text;
    // The mark goes into a copy; min keeps a cursor beyond the text from making insert throw.
    s.insert(std::min(line.cursor, s.size()), 1, '|');
    return s;
}
