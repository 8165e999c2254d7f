#pragma once
#include <cstdint>

// Where the settings are kept: keys holding named values, each value a text
// or of some other kind. The settings store works over this interface; the
// Windows registry and the X11 settings file implement it, and tests fake
// it. Value names are compared without regard to ASCII letter case
// (value_names_equal): `TargetFPS` and `targetfps` name one value.

enum class StoreOutcome {
    done,
    absent,          // there is no such key (a first run)
    denied,          // the key may not be opened, or the value not written
    unreadable,      // any other failure to open, read or write
    too_long,        // the value's name or text does not fit the buffer offered
    other_kind,      // the value is not a text
    no_more_values,  // the index is past the last value
};

// An open key; null is "no key".
struct StoreKeyTag;
using StoreKey = StoreKeyTag*;

// A buffer offered to read_value: `capacity` bytes at `bytes`, of which the
// source says in `length` how many it filled.
struct ValueBuffer {
    char* bytes;
    uint32_t capacity;
    uint32_t length = 0;
};

class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;

    // Opens the existing key at `key_path` for reading. When done, *key is
    // the open key; otherwise it is null.
    virtual StoreOutcome open_for_reading(const char* key_path, StoreKey* key) = 0;

    // Opens the key at `key_path` for reading and writing, creating it (and
    // the keys on the way) if it is missing. When done, *key is the open
    // key; otherwise it is null.
    virtual StoreOutcome open_for_writing(const char* key_path, StoreKey* key) = 0;

    // The value at `index` of the key's values, in the source's order. When
    // done: `name` holds the value's name, its length (without a zero) in
    // name.length; `text` holds the text's bytes and text.length says how
    // many (a zero after them may be counted; the text ends at its first
    // zero or at that length). no_more_values past the last value; after
    // any other outcome (other_kind and too_long among them) the buffers'
    // contents and lengths say nothing.
    virtual StoreOutcome read_value(StoreKey key, uint32_t index, ValueBuffer& name, ValueBuffer& text) = 0;

    // Writes `text` (up to its zero) as the text value `name` of an open
    // key, in place of any value of that name.
    virtual StoreOutcome write_text(StoreKey key, const char* name, const char* text) = 0;

    virtual void close(StoreKey key) = 0;

    // How many value indices of an open key a reader looks at, at most: a
    // source that knows how many values it holds states that count; one
    // that cannot say states a bound of its own, so that a source that
    // never reports no_more_values cannot hold the reader for ever.
    virtual uint32_t enumeration_limit() const = 0;
};

// Whether two value names name the same value: ASCII letters compare
// without regard to case, every other byte as it is.
bool value_names_equal(const char* a, const char* b);
