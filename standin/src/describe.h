// `corvane-standin describe`: what the engine sees of the add-on's classes.
#pragma once

#include <ostream>

#include "standin/engine.h"

namespace standin {

// Writes every registered extension class with its flags, properties (type, hint,
// default read through the getter of a fresh instance), methods and signals.
void describe_classes(Engine &p_engine, std::ostream &p_out);

} // namespace standin
