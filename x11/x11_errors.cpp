#include "x11/x11_errors.h"

#include <atomic>
#include <mutex>

namespace {

std::atomic<unsigned long> errors_seen{0};
// A trap is set by one thread at a time; other threads' errors while it is
// set are caught too, which only makes a fallback more likely.
std::mutex trap_lock;
std::atomic<bool> trap_set{false};
std::atomic<bool> trap_caught{false};
std::atomic<void (*)()> error_callback{nullptr};

int on_x_error(Display*, XErrorEvent*) {
    if (trap_set.load())
        trap_caught = true;
    else {
        ++errors_seen;
        if (void (*callback)() = error_callback.load()) callback();
    }
    return 0;
}

}  // namespace

void install_x_error_handler() { XSetErrorHandler(on_x_error); }

unsigned long x_errors_seen() { return errors_seen.load(); }

void set_x_error_callback(void (*callback)()) { error_callback = callback; }

XErrorTrap::XErrorTrap() {
    trap_lock.lock();
    trap_caught = false;
    trap_set = true;
}

XErrorTrap::~XErrorTrap() {
    trap_set = false;
    trap_lock.unlock();
}

bool XErrorTrap::caught() const { return trap_caught.load(); }
