// Its own headers and the seams: allowed.
#include "platform/backends/window/window_sdl.h"
#include "platform/run/backend.h"
// Sideways, into another backend.
#include "platform/backends/terminal/terminal_mode.h"
