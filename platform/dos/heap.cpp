#include "platform/dos/heap.h"

#include <cstdlib>
#include <unordered_map>

namespace plat {
namespace {

// The game's thread is the only one that allocates or draws, so the blocks need no lock.
struct Registry {
    std::unordered_map<const void*, std::size_t> blocks;
};

Registry& registry() {
    static Registry* r = new Registry;  // outlives every static destructor
    return *r;
}

}  // namespace

void* heap_alloc(std::uint32_t nbytes) {
    const std::size_t n = nbytes == 0 ? 1 : nbytes;
    void* p = std::malloc(n);
    if (p == nullptr) return nullptr;
    registry().blocks[p] = nbytes;
    return p;
}

void heap_free(void* block) {
    if (block == nullptr) return;
    Registry& r = registry();
    auto it = r.blocks.find(block);
    if (it == r.blocks.end()) return;
    r.blocks.erase(it);
    std::free(block);
}

std::size_t heap_block_size(const void* p) {
    if (p == nullptr) return 0;
    const Registry& r = registry();
    auto it = r.blocks.find(p);
    return it == r.blocks.end() ? 0 : it->second;
}

}  // namespace plat
