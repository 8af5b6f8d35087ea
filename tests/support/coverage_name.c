/* Linked into every program of the coverage build (tools/coverage.sh): each process writes its
 * own raw profile into $WHIRLBEAK_COVERAGE_DIR, named by its pid and the moment it started (a pid
 * alone comes round again on a busy machine, and a second process would overwrite the first's
 * profile), in continuous mode (%c) so that a run ended by _Exit or a signal counts too.
 * The constructor runs before the profile runtime's own, which reads LLVM_PROFILE_FILE. */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

__attribute__((constructor(101))) static void name_the_profile(void) {
    const char* dir = getenv("WHIRLBEAK_COVERAGE_DIR");
    if (dir == NULL || *dir == '\0') return;
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    char name[4096];
    snprintf(name, sizeof name, "%s/%ld-%lld%09ld%%c.profraw", dir, (long)getpid(),
             (long long)ts.tv_sec, ts.tv_nsec);
    setenv("LLVM_PROFILE_FILE", name, 1);
}
