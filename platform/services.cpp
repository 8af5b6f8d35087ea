// The console, speaker, timer, heap and BIOS services.
#include "platform/services.h"

#include <cstdio>

#include "platform/heap.h"
#include "platform/platform.h"
#include "platform/runtime.h"

namespace platform {

void start(int argc, char** argv) {
    plat::Runtime::instance().start(argc, argv);
}

}  // namespace platform

int kbhit() {
    return plat::Runtime::instance().kbhit();
}
int getch() {
    return plat::Runtime::instance().getch();
}
void delay(unsigned ms) {
    plat::Runtime::instance().delay(ms);
}
void sound(unsigned hz) {
    plat::Runtime::instance().sound(hz);
}
void nosound() {
    plat::Runtime::instance().nosound();
}

void* farmalloc(std::uint32_t nbytes) {
    void* p = plat::heap_alloc(nbytes);
    // end() never returns: it exits, or throws RunEnded under a harness, so callers never get a
    // null block.
    if (p == nullptr) {
        std::fprintf(stderr, "whirlbeak: out of memory (a block of %lu bytes)\n",
                     static_cast<unsigned long>(nbytes));
        plat::Runtime::instance().end(plat::EndReason::error, 1);
    }
    return p;
}

void farfree(void* block) {
    plat::heap_free(block);
}

int int86(int intno, union REGS* inregs, union REGS* outregs) {
    if (inregs == nullptr) return 0;
    // Copied first, so inregs and outregs may be the same union.
    const REGS in = *inregs;
    // Only this one request acts: AX 0x0003 has AH 0 and AL 3, so mode 3 is set. Any other
    // interrupt or function just hands the input registers back unchanged.
    if (intno == 0x10 && in.h.ah == 0x00) plat::Runtime::instance().set_video_mode(in.h.al);
    if (outregs != nullptr) *outregs = in;
    return in.x.ax;
}
