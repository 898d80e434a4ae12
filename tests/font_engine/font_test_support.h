// Shared pieces of the font, run and sprite tests against the stand-in engine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "godot/ref.h"
#include "standin/engine.h"

namespace corvane_test {

// The whole file under fonts/.
std::vector<uint8_t> read_font_file(const std::string &p_name);

// The stand-in's instance id of an engine object the add-on holds.
standin::ObjectId object_id(const godot::Ref &p_ref);

// The commands recorded on a canvas item.
const std::vector<standin::DrawCommand> &commands_of(standin::Engine &p_engine, uint64_t p_canvas_item);

} // namespace corvane_test
