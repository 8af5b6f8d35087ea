// The tables of the backends and sound sinks built in. The list comes from the build (each
// folder's whirlbeak_backend() or whirlbeak_sound_sink() line), the entries from the folders.
#include "platform/backends/tables.h"

#include <iterator>

namespace plat {

#define WHIRLBEAK_BACKEND(id) extern const BackendEntry id##_backend;
#define WHIRLBEAK_SOUND_SINK(id) extern const SinkEntry id##_sound_sink;
#include "platform/backends/tables.inc"
#undef WHIRLBEAK_BACKEND
#undef WHIRLBEAK_SOUND_SINK

namespace {

// Each ends with a null, so that a build without any sink still has a table.
const BackendEntry* const kBackends[] = {
#define WHIRLBEAK_BACKEND(id) &id##_backend,
#define WHIRLBEAK_SOUND_SINK(id)
#include "platform/backends/tables.inc"
#undef WHIRLBEAK_BACKEND
#undef WHIRLBEAK_SOUND_SINK
    nullptr};

const SinkEntry* const kSinks[] = {
#define WHIRLBEAK_BACKEND(id)
#define WHIRLBEAK_SOUND_SINK(id) &id##_sound_sink,
#include "platform/backends/tables.inc"
#undef WHIRLBEAK_BACKEND
#undef WHIRLBEAK_SOUND_SINK
    nullptr};

}  // namespace

const BackendTables& built_in_tables() {
    static const BackendTables tables{{kBackends, std::size(kBackends) - 1},
                                      {kSinks, std::size(kSinks) - 1}};
    return tables;
}

}  // namespace plat
