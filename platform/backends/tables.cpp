// The tables of the backends and sound sinks built in. The list comes from the build (each
// folder's whirlbeak_backend() or whirlbeak_sound_sink() line), the entries from the folders.
#include "platform/backends/tables.h"

#include <iterator>
#include <vector>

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
    // The backends that can run where the program is (the page's build holds one that a
    // browser cannot host).
    static const std::vector<const BackendEntry*> here = [] {
        std::vector<const BackendEntry*> out;
        for (std::size_t i = 0; i + 1 < std::size(kBackends); ++i)
            if (kBackends[i]->runs_here == nullptr || kBackends[i]->runs_here())
                out.push_back(kBackends[i]);
        return out;
    }();
    static const BackendTables tables{{here.data(), here.size()}, {kSinks, std::size(kSinks) - 1}};
    return tables;
}

}  // namespace plat
