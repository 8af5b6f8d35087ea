// Its own room keeps waits.h for itself.
#include "platform/run/waits.h"
