#include "terminal/focus_report.h"

namespace corvane {

void report_focus(State & /*p_state*/) {}

} // namespace corvane
