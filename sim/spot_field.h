#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "sim/dot_canvas.h"
#include "sim/screen_rect.h"
#include "settings/setting_table.h"
#include "settings/setting_visitor.h"
#include "sim/colour_ramp.h"
#include "sim/neighbour_grid_step.h"
#include "sim/sim_params.h"
#include "sim/spot.h"

// The most spots a field holds, whatever `dot_num` asks for. A larger field
// would take memory and frame time without bound; this many still run.
constexpr int32_t kMaxSpots = 100000;

// The simulation: its parameters, the spots, the colour ramp and the speed
// statistics of the current step. Used on one thread at a time: settings on
// the main thread while no run is live, prepare/step/draw on the render
// thread inside the engine's lock.
class SpotField {
public:
    // Seeds the process-wide generator from the calendar time. The
    // parameters start as the defaults of `initial_area` (the primary
    // screen), so they are defined before the owner sets any.
    explicit SpotField(const ScreenRect& initial_area = kReferenceScreen);
    ~SpotField();
    SpotField(const SpotField&) = delete;
    SpotField& operator=(const SpotField&) = delete;

    // Replaces all ten parameters by the defaults scaled to the area.
    void apply_area_defaults(const ScreenRect& area);
    // Sets the parameter of that exact name from its text; other names are ignored.
    void set_setting(const char* name, const char* text);
    // Hands every parameter to the visitor as (name, text), in order.
    void visit_settings(SettingVisitor visitor, void* context) const;
    // Sets the parameter the value is of; a value of the engine's settings
    // changes nothing.
    void set_value(const SettingValue& value);
    // Replaces all ten parameters.
    void take_settings(const SimParams& settings) { params = settings; }

    // Takes the area as bounds, makes the ramp of the 50 styles and spawns
    // the spots.
    void prepare(const ScreenRect& area);
    // Gives the field min(dot_num, kMaxSpots) spots, reusing the list's nodes.
    void spawn();
    // How the pair impulses of a step are found: through a neighbour grid
    // where that is faster, or by the plain loop over every pair, the
    // reference for tests and benchmarks. Both give the same bits.
    enum class PairLoop { grid, reference };

    // One physics step of dt (units of 1/60 s), with the field's pair loop,
    // its work shared among `workers` (null: on the caller alone), a pool of
    // step_threads_wanted() threads that the owner keeps for the field.
    void step(double dt, StepWorkers* workers = nullptr);
    // The same step with the plain loop over every pair.
    void step_reference(double dt);
    // One step, then every spot drawn as a dot in the style of its speed;
    // where the step shared its work, the drawing may share it too.
    void advance_and_draw(DotCanvas& canvas, double dt, StepWorkers* workers = nullptr);

    // Number of spots in the list.
    int32_t spot_count() const;

    SimParams params;
    Spot* spots = nullptr;
    double spawn_speed_sum = 0.0;
    ScreenRect bounds;
    double min_speed = 1000.0;
    double max_speed = 0.0;
    // The ramp of the dots' styles, as prepared: each dot_size wide, in
    // the colours from color1 toward color2.
    DotRamp pens{};

    // Finds the pair impulses of the grid's steps by that loop from now on.
    void use_pair_loop(PairLoop loop) { pair_loop_ = loop; }
    // Threads a step of the grid may use (the caller's among them), taken
    // when the field is next prepared; any number gives the same bits.
    void take_step_threads(int threads) { step_threads_ = threads; }
    // Fields of fewer than `threaded` spots step on one thread; fields of at
    // least `shared_movement` move their spots on the step threads too.
    // Taken when the field is next prepared.
    void take_thread_thresholds(std::size_t threaded, std::size_t shared_movement) {
        threaded_minimum_ = threaded;
        shared_movement_minimum_ = shared_movement;
    }
    // Takes another number of step threads for the spots the field holds.
    void use_step_threads(int threads);
    // The threads the steps would share, the caller's among them, as the
    // field was prepared: the step threads taken, or 1 for fewer spots than the
    // threaded minimum. The field makes no thread: its owner makes a pool
    // of this many and hands it to step and advance_and_draw.
    int step_threads_wanted() const { return grid_.workers_wanted(); }
    // Takes that vector width for the pair arithmetic of the grid's steps,
    // or the widest below it that the CPU runs; returns the one taken. The
    // default is the process's (default_vector_width). Any width gives the
    // same bits.
    VectorWidth use_vector_width(VectorWidth wanted) { return grid_.use_vector_width(wanted); }
    // The grid of the steps: its last step's pairs and split.
    const GridStep& grid() const { return grid_; }

    // Once `flag` (null: none) is true, a step in progress is abandoned and
    // nothing is drawn: the owner is ending the run and the field will be
    // prepared anew before it is used again. Lets a stop cut short a huge
    // frame.
    void abandon_when(const std::atomic<bool>* flag) { abandon_step_ = flag; }

private:
    bool step_abandoned() const { return abandon_step_ != nullptr && abandon_step_->load(std::memory_order_relaxed); }
    void run_step(double dt, PairLoop pair_loop, StepWorkers* workers);
    void reserve_frame_dots();
    void delete_spots_after(Spot* last_kept);

    PairLoop pair_loop_ = PairLoop::grid;
    int step_threads_ = 1;
    std::size_t threaded_minimum_ = GridStep::kThreadedMinimumSpots;
    std::size_t shared_movement_minimum_ = GridStep::kSharedSpotWorkMinimum;
    const std::atomic<bool>* abandon_step_ = nullptr;
    GridStep grid_;
    std::vector<Dot> frame_dots_;  // the dots of the frame being drawn; room for every spot
};

// Where the parameters hold one of the simulation's ten settings; no slot
// for the engine's.
SettingSlot sim_param_slot(SimParams& params, SettingId id);

// A spot is drawn only where its position truncates to a pixel coordinate
// whose right neighbour is one too; a spot whose position is not finite or
// lies beyond 32-bit pixels is not drawn.
bool spot_is_drawable(const Spot& spot);

// The entry of the ramp a speed selects on the range [min_speed,
// max_speed]: 0 to 49.
int32_t pen_index_for_speed(double speed, double min_speed, double max_speed);
