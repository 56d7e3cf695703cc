// Opening another analysis in the running program: Open..., Revert, and the next and previous file of the list
// the command line named.
#pragma once

// Each command asks first when the analysis has unsaved changes, stops the sound that plays, and reads the file
// as start-up does. A file that cannot be read is refused and the analysis stays as it was; a file read
// replaces it, and the view, picks, selection and undo history start afresh. Each returns whether a redraw is
// due.

// Open...: asks for the file name.
bool open_command();
// Revert: after a question, reads the file being edited (the one last saved to, else the one opened) again.
bool revert_command();
// The next (direction 1) or previous (-1) file of the command line's list.
bool step_file_command(int direction);
