#pragma once
#include <X11/Xlib.h>

// X errors of the process. Xlib reports an error of a request through one
// handler for every connection and thread; the handler installed here
// counts them (a run ends on one, see the program's loop) except while a
// trap is set, which collects them instead (a shared-memory attach that the
// server refuses is a fallback, not a fault).
void install_x_error_handler();
// Errors counted since start, outside traps.
unsigned long x_errors_seen();
// Called (on the thread that met it) after each counted error; it must be
// async-signal-safe in spirit: a write to a wake-up pipe.
void set_x_error_callback(void (*callback)());

// While it lives, errors are collected by the trap; XSync the display
// before asking whether any arrived.
class XErrorTrap {
public:
    XErrorTrap();
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;
    bool caught() const;
};
