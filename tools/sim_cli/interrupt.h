#pragma once

// Ctrl-C (SIGINT) and SIGTERM during a render: the first one is noted, so
// that the render stops between frames and removes its temporary files;
// a second one ends the process at once.
void catch_interrupts();
// The signal that arrived, or 0.
int interrupt_signal();
// Ends the process as that signal would have, after the cleanup is done.
[[noreturn]] void end_by_signal(int signal_number);
