// The camera drags: Shift + left pans, Ctrl + left zooms, Alt + left tilts and turns (3-D view only).
#pragma once

// Motion callbacks, given the pointer position in window pixels (origin top left). The first event of a drag
// only records the position and sets `dragging`; later events apply the change since the previous one.
void mouseTranslate(int x, int y);
void mouseRot(int x, int y);
void mouseScale(int x, int y);

// Window size and point size after a resize to w x h: camera size, thewidth, theheight, ptsize.
void apply_window_size(int w, int h);
