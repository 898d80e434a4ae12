#include "terminal/theme_refresh.h"

namespace corvane {

void refresh_theme(Terminal & /*p_terminal*/) {}

} // namespace corvane
