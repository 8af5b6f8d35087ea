// The console, speaker, timer, heap and BIOS services.
#include "platform/dos/services.h"

#include <cstdio>
#include <string>

#include "platform/backends/tables.h"
#include "platform/dos/heap.h"
#include "platform/dos/start.h"
#include "platform/run/run.h"

namespace plat {

void start(int argc, char** argv) {
    plat::Run::current().start(argc, argv, plat::built_in_tables());
}

}  // namespace plat

int kbhit() {
    return plat::Run::current().kbhit();
}

int getch() {
    return plat::Run::current().getch();
}

void delay(unsigned ms) {
    plat::Run::current().delay(ms);
}

void sound(unsigned hz) {
    plat::Run::current().speaker(hz, "sound", true);
}

void nosound() {
    // Goes through the same speaker call as sound, with 0 hertz and the last flag false.
    plat::Run::current().speaker(0, "nosound", false);
}

void* farmalloc(std::uint32_t nbytes) {
    void* p = plat::heap_alloc(nbytes);
    // The promise that farmalloc never returns null rests on out_of_memory ending the program.
    if (p == nullptr) plat::Run::current().out_of_memory(nbytes);
    return p;
}

void farfree(void* block) {
    plat::heap_free(block);
}

int int86(int intno, union REGS* inregs, union REGS* outregs) {
    if (inregs == nullptr) return 0;
    // Copied first, so inregs and outregs may be the same union.
    const REGS in = *inregs;
    // With ax at 0x000E, ah is 0 and al is 0x0E, which is traced as "mode E".
    if (intno == 0x10 && in.h.ah == 0x00) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "mode %X", static_cast<unsigned>(in.h.al));
        plat::Run::current().trace(buf);
    }
    // No service changes a register: the values come back as they went in.
    if (outregs != nullptr) *outregs = in;
    return in.x.ax;
}
