// The console, speaker, timer, heap and BIOS services.
#include "platform/dos/services.h"

#include <cstdio>
#include <string>

#include "platform/dos/heap.h"
#include "platform/dos/start.h"
#include "platform/run/hooks.h"
#include "platform/run/run.h"

namespace plat {

void start(int argc, char** argv) {
    plat::Run::current().start(argc, argv);
}

}  // namespace plat

int kbhit() {
    plat::Run& run = plat::Run::current();
    run.collect();
    run.keys_looked_at();
    if (run.key_waiting()) return 1;
    if (run.script_over()) run.end(plat::EndReason::script);
    return 0;
}

int getch() {
    plat::Run& run = plat::Run::current();
    double waiting_since = -1;  // when this getch found the buffer empty
    for (;;) {
        run.collect();
        if (run.key_waiting()) {
            if (waiting_since >= 0) run.key_waited(run.now() - waiting_since);
            run.keys_looked_at();
            return run.take_key();
        }
        if (waiting_since < 0) {
            run.keys_looked_at();
            waiting_since = run.now();
            run.picture_shown();
        }
        run.wait_for_key();
    }
}

void delay(unsigned ms) {
    plat::Run& run = plat::Run::current();
    run.before_delay(ms);
    run.trace("delay", ms);
    run.pause_begins(ms);
    run.wait_for(run.now() + static_cast<double>(ms), false);
}

void sound(unsigned hz) {
    plat::Run& run = plat::Run::current();
    run.speaker(hz, "sound", true);
}

void nosound() {
    plat::Run& run = plat::Run::current();
    run.speaker(0, "nosound", false);
}

void* farmalloc(std::uint32_t nbytes) {
    void* p = plat::heap_alloc(nbytes);
    if (p == nullptr) plat::Run::current().out_of_memory(nbytes);
    return p;
}

void farfree(void* block) {
    plat::heap_free(block);
}

int int86(int intno, union REGS* inregs, union REGS* outregs) {
    if (inregs == nullptr) return 0;
    const REGS in = *inregs;
    if (intno == 0x10 && in.h.ah == 0x00) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "mode %X", static_cast<unsigned>(in.h.al));
        plat::Run::current().trace(buf);
    }
    if (outregs != nullptr) *outregs = in;
    return in.x.ax;
}
