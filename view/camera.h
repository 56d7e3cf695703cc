// The camera: the frame's matrices and plot corners computed from its state, and the drags that change it
// (Shift + left pans, Ctrl + left zooms, Alt + left tilts and turns, 3-D view only).
#pragma once

#include <array>

#include "view/matrix.h"
#include "view/view_state.h"

// The frame's projection: a symmetric frustum of the camera's aperture, from the near plane (at most 1) to the
// far plane behind the scene's depth gShapeSize.
Mat4 frame_projection(const Camera& cam);
// The frame's model-view: looks from the eye along the camera's direction, the plot centred; tilts by rot[0]
// about x and turns by rot[1] about y, both about the centre of the plot; gWorldRotation acts first.
Mat4 frame_modelview(const Camera& cam);
// The window a frame is drawn into: (0, 0, camera width, camera height).
std::array<int, 4> frame_viewport(const Camera& cam);
// For the frame about to be drawn with gCamera: stores its matrices in projmatrix and mvmatrix and the window
// positions of the plot origin and corner (offset by trans) in zero and one, which the mouse conversions use
// until the next frame.
void compute_frame();

// Camera drags, given the pointer position in window pixels (origin top left). The first event of a drag
// only records the position and sets `dragging`; later events apply the change since the previous one. Each
// returns whether the view changed, so its caller knows a redisplay is due.
bool mouseTranslate(int x, int y);
bool mouseRot(int x, int y);
bool mouseScale(int x, int y);

// Window size and point size after a resize to w x h: camera size, thewidth, theheight, ptsize.
void apply_window_size(int w, int h);
