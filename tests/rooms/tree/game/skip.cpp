// Past the old calls, into the run.
#include "platform/run/options.h"
#include "platform/dos/graphics.h"
