// STUB until the offline renderer lands: the two renders that Shift+Space and Alt+Space start (mode 900 plays
// the result through the float-buffer player). Replace this header with audio/render.h when it exists.
#pragma once

#include "core/console.h"

inline void synsumWT(int /*mode*/, char* /*name*/) { con.wip(); }
inline void synssumWT(int /*mode*/, char* /*name*/) { con.wip(); }
