// Linked into the test binaries of the ThreadSanitizer build only (scripts/tsan.sh).
//
// Qt starts a process (QProcess) with clone(CLONE_VM | CLONE_VFORK): the child runs on
// the parent's memory until it executes the program. ThreadSanitizer's clone interceptor
// then resets its bookkeeping for the child (threads, locks, file descriptors) in that
// shared memory, that is, the parent's own, and the parent hangs or reports races that
// cannot happen. Qt has no switch for it, so such a start becomes a plain fork here, as
// ThreadSanitizer itself does with vfork: the child gets a copy, and the fork goes
// through ThreadSanitizer's fork interceptor. Qt needs nothing of the shared memory; it
// takes the same path when it cannot vfork. Every other clone goes to ThreadSanitizer's
// interceptor as before.

#include <sched.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdarg>

extern "C" int __interceptor_clone(int (*fn)(void*), void* stack, int flags, void* arg,
                                   int* parentTid, void* tls, pid_t* childTid);

extern "C" int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...) noexcept
{
    va_list rest;
    va_start(rest, arg);
    int* parentTid = va_arg(rest, int*);
    void* tls = va_arg(rest, void*);
    pid_t* childTid = va_arg(rest, pid_t*);
    va_end(rest);
    if ((flags & (CLONE_VM | CLONE_VFORK)) != (CLONE_VM | CLONE_VFORK))
        return __interceptor_clone(fn, stack, flags, arg, parentTid, tls, childTid);

    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(fn(arg));
    if (pid > 0 && (flags & CLONE_PIDFD)) {
        // What CLONE_PIDFD would have put there; the child cannot be reaped before this,
        // since only the caller waits for it.
        *parentTid = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        if (*parentTid < 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            return -1;
        }
    }
    return pid;
}
