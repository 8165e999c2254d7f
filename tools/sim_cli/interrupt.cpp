#include "tools/sim_cli/interrupt.h"

#include <csignal>
#include <cstdlib>

namespace {

volatile std::sig_atomic_t arrived_signal = 0;

void note_signal(int signal_number) { arrived_signal = signal_number; }

}  // namespace

void catch_interrupts() {
    struct sigaction action = {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;  // the second signal takes its default action
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int interrupt_signal() { return arrived_signal; }

void end_by_signal(int signal_number) {
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
    std::_Exit(128 + signal_number);
}
