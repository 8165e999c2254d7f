#pragma once

// One simulated spot: a node of the field's singly linked list, in order of
// creation. The simulation is planar; the z components stay 0.
struct Spot {
    double pos_x = 0.0;  // pixels from the left edge of the area
    double pos_y = 0.0;  // pixels down from the top edge
    double pos_z = 0.0;
    double vx = 0.0;  // pixels per 1/60 s
    double vy = 0.0;
    double vz = 0.0;
    double speed = 0.0;  // length of (vx, vy) as of its last update
    Spot* next_spot = nullptr;
};
