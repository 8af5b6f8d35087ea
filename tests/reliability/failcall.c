/* Preloaded into the program (LD_PRELOAD) to make a system call fail that no outside setup can
 * make fail on demand: WHIRLBEAK_FAIL names the kind, "fsync" (fsync, fdatasync) or "rename"
 * (rename, renameat, renameat2), and those calls then fail with EIO. Everything else goes
 * through to the C library. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>

static int failing(const char* kind) {
    const char* which = getenv("WHIRLBEAK_FAIL");
    if (which == NULL || strcmp(which, kind) != 0) return 0;
    errno = EIO;
    return 1;
}

#define NEXT(name, type) ((type)dlsym(RTLD_NEXT, name))

int fsync(int fd) {
    return failing("fsync") ? -1 : NEXT("fsync", int (*)(int))(fd);
}

int fdatasync(int fd) {
    return failing("fsync") ? -1 : NEXT("fdatasync", int (*)(int))(fd);
}

int rename(const char* from, const char* to) {
    return failing("rename") ? -1 : NEXT("rename", int (*)(const char*, const char*))(from, to);
}

int renameat(int dfrom, const char* from, int dto, const char* to) {
    typedef int (*fn)(int, const char*, int, const char*);
    return failing("rename") ? -1 : NEXT("renameat", fn)(dfrom, from, dto, to);
}

int renameat2(int dfrom, const char* from, int dto, const char* to, unsigned flags) {
    typedef int (*fn)(int, const char*, int, const char*, unsigned);
    return failing("rename") ? -1 : NEXT("renameat2", fn)(dfrom, from, dto, to, flags);
}
