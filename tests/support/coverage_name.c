/* Linked into every program of the coverage build (tools/coverage.sh): each process writes its
 * own raw profile into $WHIRLBEAK_COVERAGE_DIR, named by its pid and the moment it started (a pid
 * alone comes round again on a busy machine, and a second process would overwrite the first's
 * profile), in continuous mode (%c) so that a run ended by _Exit or a signal counts too.
 * The constructor runs before the profile runtime's own, which reads LLVM_PROFILE_FILE.
 *
 * A process started under a file size limit (RLIMIT_FSIZE) cannot grow a profile of its own: the
 * runtime writes the whole profile before main, and the write past the limit kills the process
 * with SIGXFSZ. Such a process counts into a profile its program made beforehand, without the
 * limit, in $WHIRLBEAK_COVERAGE_DIR/limited/DEV-INODE/ (merge mode, %m: the runtime maps the
 * existing file and writes nothing). With WHIRLBEAK_COVERAGE_SEED=1 a program makes that profile,
 * all counters zero, and exits before main. A limited process whose program has none counts
 * nothing: it leaves an empty file named uncounted-PID-PROGRAM to say so. */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

void __llvm_profile_initialize(void);

static int limited(void) {
    struct rlimit r;
    return getrlimit(RLIMIT_FSIZE, &r) == 0 && r.rlim_cur != RLIM_INFINITY;
}

__attribute__((constructor(101))) static void name_the_profile(void) {
    const char* dir = getenv("WHIRLBEAK_COVERAGE_DIR");
    if (dir == NULL || *dir == '\0') return;
    const char* seed = getenv("WHIRLBEAK_COVERAGE_SEED");
    const int seeding = seed != NULL && *seed != '\0';
    char name[4096];
    if (!seeding && !limited()) {
        struct timespec ts;
        clock_gettime(CLOCK_REALTIME, &ts);
        snprintf(name, sizeof name, "%s/%ld-%lld%09ld%%c.profraw", dir, (long)getpid(),
                 (long long)ts.tv_sec, ts.tv_nsec);
        setenv("LLVM_PROFILE_FILE", name, 1);
        return;
    }
    struct stat self;
    if (stat("/proc/self/exe", &self) != 0) return;
    char pool[4096];
    snprintf(pool, sizeof pool, "%s/limited", dir);
    if (seeding) mkdir(pool, 0777);
    snprintf(pool, sizeof pool, "%s/limited/%lx-%lx", dir, (unsigned long)self.st_dev,
             (unsigned long)self.st_ino);
    snprintf(name, sizeof name, "%s/%%m%%c.profraw", pool);
    if (seeding) {
        if (mkdir(pool, 0777) != 0 && errno != EEXIST) _exit(1);
        setenv("LLVM_PROFILE_FILE", name, 1);
        __llvm_profile_initialize();
        _exit(0);
    }
    if (access(pool, W_OK) == 0) {
        setenv("LLVM_PROFILE_FILE", name, 1);
        return;
    }
    /* An empty file: its name is the note (writing a byte could pass the limit). */
    char program[256] = "unknown";
    ssize_t n = readlink("/proc/self/exe", program, sizeof program - 1);
    if (n > 0) program[n] = '\0';
    const char* base = strrchr(program, '/');
    snprintf(name, sizeof name, "%s/uncounted-%ld-%s", dir, (long)getpid(),
             base != NULL ? base + 1 : program);
    int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd >= 0) close(fd);
    /* Not continuous, so nothing is written before main; at exit, into a device, which no file
     * size limit bounds. */
    setenv("LLVM_PROFILE_FILE", "/dev/null", 1);
}
