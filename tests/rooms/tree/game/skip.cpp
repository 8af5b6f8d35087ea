// The old calls: allowed.
#include "platform/dos/graphics.h"
// Past them, into the run.
#include "platform/run/options.h"
