#include "sim/spot_field.h"

#include <cmath>
#include <cstring>
#include <ctime>
#include <new>

#include "settings/setting_text.h"
#include "sim/sim_math.h"
#include "sim/random.h"
#include "sim/truncate.h"

namespace {

// The double nearest 1/32767: every draw of random15 is scaled by it, so
// both ends of each range are reached.
constexpr double kPerDraw = 3.051850947599719e-5;

double magnitude(int32_t value) {
    const uint32_t bits = static_cast<uint32_t>(value);
    return static_cast<double>(value < 0 ? 0u - bits : bits);
}

enum class TextForm { unsigned_int, fixed_point };

struct ParamSlot {
    const char* name;
    TextForm form;
    int32_t SimParams::*integer;
    double SimParams::*real;
};

// The ten parameters in enumeration and matching order.
constexpr ParamSlot kSlots[] = {
    {"dot_num", TextForm::unsigned_int, &SimParams::dot_num, nullptr},
    {"dot_size", TextForm::unsigned_int, &SimParams::dot_size, nullptr},
    {"color1", TextForm::unsigned_int, nullptr, nullptr},
    {"color2", TextForm::unsigned_int, nullptr, nullptr},
    {"radius1", TextForm::fixed_point, nullptr, &SimParams::radius1},
    {"radius2", TextForm::fixed_point, nullptr, &SimParams::radius2},
    {"sott", TextForm::fixed_point, nullptr, &SimParams::sott},
    {"spri", TextForm::fixed_point, nullptr, &SimParams::spri},
    {"minstartspd", TextForm::fixed_point, nullptr, &SimParams::minstartspd},
    {"maxstartspd", TextForm::fixed_point, nullptr, &SimParams::maxstartspd},
};

Colour* colour_field(SimParams& p, int slot) { return slot == 2 ? &p.color1 : &p.color2; }

}  // namespace

SpotField::SpotField(PenMaker& pen_maker, const ScreenRect& initial_area)
    : params(area_defaults(initial_area)), pen_maker_(pen_maker) {
    seed_random(static_cast<uint32_t>(std::time(nullptr)));
}

SpotField::~SpotField() {
    delete_spots_after(nullptr);
    delete_pens();
}

void SpotField::apply_area_defaults(const ScreenRect& area) { params = area_defaults(area); }

void SpotField::set_setting(const char* name, const char* text) {
    if (name == nullptr) return;
    for (int i = 0; i < static_cast<int>(std::size(kSlots)); ++i) {
        const ParamSlot& slot = kSlots[i];
        if (std::strcmp(name, slot.name) != 0) continue;
        if (slot.form == TextForm::unsigned_int) {
            const int32_t value = parse_setting_int(text);
            if (slot.integer != nullptr)
                params.*slot.integer = value;
            else
                *colour_field(params, i) = static_cast<Colour>(value);
        } else {
            params.*slot.real = parse_setting_double(text);
        }
        return;
    }
}

void SpotField::visit_settings(SettingVisitor visitor, void* context) const {
    SimParams copy = params;
    for (int i = 0; i < static_cast<int>(std::size(kSlots)); ++i) {
        const ParamSlot& slot = kSlots[i];
        SettingText text;
        if (slot.form == TextForm::unsigned_int) {
            const uint32_t bits = slot.integer != nullptr ? static_cast<uint32_t>(copy.*slot.integer)
                                                          : *colour_field(copy, i);
            text = format_setting_unsigned(bits);
        } else {
            text = format_setting_double(copy.*slot.real);
        }
        visitor(slot.name, text.text, context);
    }
}

void SpotField::delete_pens() {
    if (!pens_made_) return;
    for (PenHandle& pen : pens) {
        if (pen != 0) pen_maker_.delete_pen(pen);
        pen = 0;
    }
    pens_made_ = false;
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
    delete_pens();
    const std::array<Colour, kRampSize> colours = ramp_colours(params.color1, params.color2);
    for (int i = 0; i < kRampSize; ++i) pens[i] = pen_maker_.create_pen(params.dot_size, colours[i]);
    pens_made_ = true;
    spawn();
    grid_.reserve(static_cast<std::size_t>(spot_count()), step_threads, threaded_minimum, shared_movement_minimum);
}

void SpotField::use_step_threads(int threads) {
    step_threads = threads;
    grid_.reserve(static_cast<std::size_t>(spot_count()), step_threads, threaded_minimum, shared_movement_minimum);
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
        const double angle = static_cast<double>(random15()) * 6.2831852 * kPerDraw;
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
