/*
 * One flag, showing_, decides every step, so show and hide strictly alternate whichever of the
 * calls asks for them.
 */
#include "wayland/idle_watch.h"

IdleStep IdleWatch::idled() {
    if (showing_) return IdleStep::nothing;
    showing_ = true;
    return IdleStep::show;
}

IdleStep IdleWatch::resumed() {
    if (!showing_) return IdleStep::nothing;
    showing_ = false;
    return IdleStep::hide;
}

IdleStep IdleWatch::input_ended() {
    if (!showing_) return IdleStep::nothing;
    showing_ = false;
    return IdleStep::hide;
}
