// The camera drags: Shift + left pans, Ctrl + left zooms, Alt + left tilts and turns (3-D view only).
#pragma once

// Camera drags, given the pointer position in window pixels (origin top left). The first event of a drag
// only records the position and sets `dragging`; later events apply the change since the previous one. Each
// returns whether the view changed, so its caller knows a redisplay is due.
bool mouseTranslate(int x, int y);
bool mouseRot(int x, int y);
bool mouseScale(int x, int y);

// Window size and point size after a resize to w x h: camera size, thewidth, theheight, ptsize.
void apply_window_size(int w, int h);
