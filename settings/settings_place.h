#pragma once
#include "settings/setting_visitor.h"

// Where the settings are kept, in the words of their load and save: the
// stored name/text pairs, visited in the place's order, and texts written
// in place of those of the same names. The Windows registry, the X11
// settings file and the page's storage are such places, each with bounds
// of its own; tests fake one. Names are compared without regard to ASCII
// letter case (value_names_equal): `TargetFPS` and `targetfps` name one
// value.

enum class StoreOutcome {
    done,
    absent,      // nothing is stored there (a first run)
    denied,      // the place may not be read, or written
    unreadable,  // any other failure
};

class SettingsPlace {
public:
    virtual ~SettingsPlace() = default;

    // Hands every stored pair that the place can give as a text to the
    // visitor as (name, text), each up to its first zero, in the place's
    // order. A value it cannot give so (too long for its bounds, of
    // another kind than a text, unreadable) is skipped, and stays as it is.
    // Done when the place holds settings, whether or not any pair was
    // visited; on any other outcome nothing was.
    virtual StoreOutcome visit(SettingVisitor visitor, void* context) = 0;

    // Writing: begin_writing makes the place if it is missing; only when
    // it is done are texts written, each with `write` in place of any
    // value of that name, and end_writing ends it (a file is rewritten
    // then). A text the place cannot keep is refused without stopping the
    // others.
    virtual StoreOutcome begin_writing() = 0;
    virtual StoreOutcome write(const char* name, const char* text) = 0;
    virtual void end_writing() = 0;
};

// Whether two value names name the same value: ASCII letters compare
// without regard to case, every other byte as it is.
bool value_names_equal(const char* a, const char* b);
