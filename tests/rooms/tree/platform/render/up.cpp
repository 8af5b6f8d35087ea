// Up: the renderer reaches no other room.
#include "platform/run/run.h"
