#include "sim/spot_field.h"

#include <cmath>
#include <cstring>
#include <ctime>
#include <exception>
#include <new>

#include "settings/setting_table.h"
#include "sim/sim_math.h"
#include "sim/random.h"
#include "sim/spawn_turn.h"
#include "sim/truncate.h"

namespace {

// The double nearest 1/32767: every draw of random15 is scaled by it, so
// both ends of each range are reached.
constexpr double kPerDraw = 3.051850947599719e-5;

double magnitude(int32_t value) {
    const uint32_t bits = static_cast<uint32_t>(value);
    return static_cast<double>(value < 0 ? 0u - bits : bits);
}

}  // namespace

SettingSlot sim_param_slot(SimParams& p, SettingId id) {
    switch (id) {
        case SettingId::dot_num: return {.integer = &p.dot_num};
        case SettingId::dot_size: return {.integer = &p.dot_size};
        case SettingId::color1: return {.colour = &p.color1};
        case SettingId::color2: return {.colour = &p.color2};
        case SettingId::radius1: return {.real = &p.radius1};
        case SettingId::radius2: return {.real = &p.radius2};
        case SettingId::sott: return {.real = &p.sott};
        case SettingId::spri: return {.real = &p.spri};
        case SettingId::minstartspd: return {.real = &p.minstartspd};
        case SettingId::maxstartspd: return {.real = &p.maxstartspd};
        case SettingId::targetfps:
        case SettingId::showfps:
        case SettingId::showcpu: break;  // the engine's
    }
    return {};
}

SpotField::SpotField(const ScreenRect& initial_area) : params(area_defaults(initial_area)) {
    seed_random(static_cast<uint32_t>(std::time(nullptr)));
}

SpotField::~SpotField() { delete_spots_after(nullptr); }

void SpotField::apply_area_defaults(const ScreenRect& area) { params = area_defaults(area); }

void SpotField::set_setting(const char* name, const char* text) {
    if (const SettingRow* row = find_setting(name, SettingOwner::simulation))
        read_setting_text(*row, sim_param_slot(params, row->id), text);
}

void SpotField::set_value(const SettingValue& value) {
    put_setting_value(value, sim_param_slot(params, value.id));  // no slot for the engine's
}

void SpotField::visit_settings(SettingVisitor visitor, void* context) const {
    SimParams copy = params;
    for (const SettingRow& row : kSettingTable) {
        if (row.owner != SettingOwner::simulation) continue;
        visitor(row.name, write_setting_text(row, sim_param_slot(copy, row.id)).text, context);
    }
}

void SpotField::delete_spots_after(Spot* last_kept) {
    Spot* doomed = last_kept != nullptr ? last_kept->next_spot : spots;
    if (last_kept != nullptr)
        last_kept->next_spot = nullptr;
    else
        spots = nullptr;
    while (doomed != nullptr) {
        Spot* next = doomed->next_spot;
        delete doomed;
        doomed = next;
    }
}

void SpotField::prepare(const ScreenRect& area) {
    bounds = area;
    const std::array<Colour, kRampSize> colours = ramp_colours(params.color1, params.color2);
    for (int i = 0; i < kRampSize; ++i) pens[i] = DotStyle{params.dot_size, colours[i]};
    spawn();
    grid_.reserve(static_cast<std::size_t>(spot_count()), step_threads_, threaded_minimum_, shared_movement_minimum_);
    reserve_frame_dots();
}

void SpotField::reserve_frame_dots() {
    // Without the room, the frame's dots are drawn one by one.
    std::vector<Dot>().swap(frame_dots_);
    try {
        frame_dots_.reserve(static_cast<std::size_t>(spot_count()));
    } catch (const std::exception&) {
        std::vector<Dot>().swap(frame_dots_);
    }
}

void SpotField::use_step_threads(int threads) {
    step_threads_ = threads;
    grid_.reserve(static_cast<std::size_t>(spot_count()), step_threads_, threaded_minimum_, shared_movement_minimum_);
}

void SpotField::spawn() {
    spawn_speed_sum = 0.0;
    const int32_t wanted = params.dot_num < kMaxSpots ? params.dot_num : kMaxSpots;
    const double x_span = magnitude(wrapping_subtract(wrapping_subtract(bounds.right, bounds.left), 2));
    const double x_start = static_cast<double>(wrapping_add(bounds.left, 1));
    const double y_span = magnitude(wrapping_subtract(wrapping_subtract(bounds.bottom, bounds.top), 2));
    const double y_start = static_cast<double>(wrapping_add(bounds.top, 1));
    const double speed_span = std::fabs(params.maxstartspd - params.minstartspd);

    Spot* last = nullptr;
    for (int32_t i = 0; i < wanted; ++i) {
        Spot* spot = last != nullptr ? last->next_spot : spots;
        if (spot == nullptr) {
            // Out of memory: the field keeps the spots it has.
            spot = new (std::nothrow) Spot;
            if (spot == nullptr) break;
            if (last != nullptr)
                last->next_spot = spot;
            else
                spots = spot;
        }
        spot->pos_x = static_cast<double>(random15()) * x_span * kPerDraw + x_start;
        spot->pos_y = static_cast<double>(random15()) * y_span * kPerDraw + y_start;
        spot->pos_z = 0.0;
        const double angle = static_cast<double>(random15()) * kSpawnTurn * kPerDraw;
        spot->speed = static_cast<double>(random15()) * speed_span * kPerDraw + params.minstartspd;
        spot->vz = 0.0;
        spot->vx = sim_cos(angle) * spot->speed;
        spot->vy = sim_sin(angle) * spot->speed;
        spawn_speed_sum = spawn_speed_sum + spot->speed;
        last = spot;
    }
    delete_spots_after(last);
}

int32_t SpotField::spot_count() const {
    int32_t count = 0;
    for (const Spot* s = spots; s != nullptr; s = s->next_spot) ++count;
    return count;
}
