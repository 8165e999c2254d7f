#pragma once

// What the owner of a surface may need before its pixels are written again:
// a display that may still be reading the last frame from the same memory
// is waited for here.
class SurfaceGate {
public:
    virtual void wait_until_writable() = 0;

protected:
    ~SurfaceGate() = default;
};
