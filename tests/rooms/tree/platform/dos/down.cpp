// Down: allowed.
#include "platform/render/screen.h"
#include "platform/run/run.h"
// Kept by run/ to itself.
#include "platform/run/waits.h"
