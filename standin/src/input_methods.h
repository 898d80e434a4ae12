// Engine methods of the pointer, the keys and the canvas item clearing that a running
// terminal asks for each frame.
#pragma once

namespace standin {

class EngineImpl;

void register_input_methods(EngineImpl &p_engine);

} // namespace standin
