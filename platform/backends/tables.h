// The backends and sound sinks this build holds (the folders' whirlbeak_backend() and
// whirlbeak_sound_sink() lines), which the calls of platform/dos/ hand to the run.
#pragma once

#include "platform/run/backend.h"

namespace plat {

const BackendTables& built_in_tables();

}  // namespace plat
