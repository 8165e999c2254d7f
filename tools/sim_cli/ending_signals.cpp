#include "tools/sim_cli/ending_signals.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace {

// Every signal whose default action ends the process, but for those that
// report the program's own faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP,
// SIGABRT, SIGSYS) and SIGKILL, which no handler sees.
const int kFixedEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGPIPE, SIGALRM,  SIGUSR1,
                                   SIGUSR2, SIGXCPU, SIGXFSZ,   SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR,
                                   SIGSTKFLT};

constexpr std::size_t kMaxPath = 4096;

struct Removal {
    std::atomic<bool> armed{false};
    char path[kMaxPath + 1] = {};
};

Removal removals[kMaxRemovals];
std::atomic<bool> progress_line_shown{false};

sigset_t ending_signal_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal_number : kFixedEndingSignals) sigaddset(&set, signal_number);
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) sigaddset(&set, signal_number);
    return set;
}

// Async-signal-safe only: unlink, write, sigaction, sigprocmask, raise, _exit.
void end_by_signal(int signal_number) {
    for (Removal& removal : removals)
        if (removal.armed.load()) unlink(removal.path);
    if (progress_line_shown.load()) {
        static const char kClearLine[] = "\r\033[K";
        [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kClearLine, sizeof kClearLine - 1);
    }
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal_number, &fallback, nullptr);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);
    raise(signal_number);
    _exit(128 + signal_number);
}

}  // namespace

void end_runs_on_signals() {
    struct sigaction action = {};
    action.sa_handler = end_by_signal;
    // A second signal while the first is handled waits: the first ends the process.
    action.sa_mask = ending_signal_set();
    const sigset_t set = action.sa_mask;
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
        if (sigismember(&set, signal_number) != 1) continue;
        // A hang-up or a broken pipe ignored when the process started stays
        // ignored (nohup's promise; a writer that wants EPIPE). Others are
        // caught even so: a shell script's background job inherits SIGINT
        // and SIGQUIT ignored, and whoever sends them wants the run to end.
        struct sigaction current = {};
        if ((signal_number == SIGHUP || signal_number == SIGPIPE) && sigaction(signal_number, nullptr, &current) == 0 &&
            current.sa_handler == SIG_IGN)
            continue;
        sigaction(signal_number, &action, nullptr);
    }
}

int remove_on_signal(const char* path) {
    const std::size_t length = std::strlen(path);
    if (length > kMaxPath) return -1;
    for (int slot = 0; slot < kMaxRemovals; ++slot) {
        Removal& removal = removals[slot];
        if (removal.armed.load()) continue;
        std::memcpy(removal.path, path, length + 1);
        removal.armed.store(true);
        return slot;
    }
    return -1;
}

void forget_removal(int slot) {
    if (slot >= 0 && slot < kMaxRemovals) removals[slot].armed.store(false);
}

void note_progress_line(bool shown) { progress_line_shown.store(shown); }

EndingSignalsHeld::EndingSignalsHeld() {
    const sigset_t set = ending_signal_set();
    pthread_sigmask(SIG_BLOCK, &set, &former_);
}

EndingSignalsHeld::~EndingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &former_, nullptr); }
