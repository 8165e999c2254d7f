#pragma once

// What the program does next in --idle.
enum class IdleStep {
    nothing,
    show,  // the saver on every output, as --fullscreen
    hide   // the saver's surfaces gone; wait for the next idle notice
};

// The steps of --idle, from what the compositor says of the seat and what
// ends the saver: shown when the compositor says the seat has been idle the
// time asked for, hidden at input or when it says the seat is active again,
// and shown again at the next idle notice, as often as that comes. The
// compositor's notices alternate (idled, then resumed); a resumed that comes
// while nothing is shown (the input that ended the saver, told again) does
// nothing, nor does an idled while the saver is shown.
class IdleWatch {
public:
    // The compositor: the seat has been idle the time.
    IdleStep idled();
    // The compositor: the seat is active again.
    IdleStep resumed();
    // The saver ended by input (the input rule, a button, a key).
    IdleStep input_ended();

    bool showing() const { return showing_; }

private:
    bool showing_ = false;
};
