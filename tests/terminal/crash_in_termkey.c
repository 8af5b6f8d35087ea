/* Preloaded into the program (LD_PRELOAD) to make libtermkey crash as a fault of the library
 * would: when the bytes pushed into it are the one byte "~", termkey_push_bytes faults the way
 * WHIRLBEAK_CRASH names: "segv" (a write through a null pointer), "stack" (a stack overflow),
 * "fpe" (an integer division by zero), "ill" (an undefined instruction) or "abort". Everything
 * else goes through to libtermkey. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>

typedef struct TermKey TermKey;

static volatile int zero = 0, seven = 7;

static int deeper(volatile char* above) {
    volatile char frame[4096];
    if (zero > 1) return 0; /* never: the recursion has no end */
    frame[0] = above ? above[0] : 1;
    return deeper(frame) + frame[1];
}

static void crash(const char* how) {
    if (strcmp(how, "segv") == 0) *(volatile int*)(long)zero = 1;
    if (strcmp(how, "stack") == 0) deeper(NULL);
    if (strcmp(how, "fpe") == 0) zero = seven / zero;
    if (strcmp(how, "ill") == 0) __builtin_trap();
    abort();
}

size_t termkey_push_bytes(TermKey* tk, const char* bytes, size_t len) {
    typedef size_t (*fn)(TermKey*, const char*, size_t);
    const char* how = getenv("WHIRLBEAK_CRASH");
    if (how != NULL && len == 1 && bytes[0] == '~') crash(how);
    return ((fn)dlsym(RTLD_NEXT, "termkey_push_bytes"))(tk, bytes, len);
}
