#pragma once
#include <signal.h>

// A signal that ends the process (Ctrl-C, SIGTERM, a closed terminal, a
// broken pipe, a file-size limit...) ends a run at once, whatever it is
// doing: the handler removes the temporary files registered here, clears
// the progress line, and the process dies of that signal (status 128 plus
// its number). The program's own faults (SIGSEGV and the like) keep their
// default action.
void end_runs_on_signals();

// A temporary file for the handler to remove; at most kMaxRemovals at once.
// The path is copied. Returns a slot for forget_removal, or -1 when the
// path is too long or no slot is free.
constexpr int kMaxRemovals = 4;
int remove_on_signal(const char* path);
void forget_removal(int slot);

// Whether a progress line stands on the terminal (stderr), to be cleared.
void note_progress_line(bool shown);

// While it lives, the ending signals wait on the calling thread, so that
// creating a temporary file and registering it, or renaming it and
// forgetting it, happen as one step.
class EndingSignalsHeld {
public:
    EndingSignalsHeld();
    ~EndingSignalsHeld();
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

private:
    sigset_t former_;
};
