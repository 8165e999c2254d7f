#include "sim/field_run.h"

void FieldRun::prepare(const ScreenRect& area, int step_threads) {
    field_.take_step_threads(step_threads > 0 ? step_threads : 1);
    field_.prepare(area);
    workers_.resize(field_.step_threads_wanted());
}
