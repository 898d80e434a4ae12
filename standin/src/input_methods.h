// Engine methods of the pointer and the keys that a running terminal asks for each frame.
#pragma once

namespace standin {

class EngineImpl;

void register_input_methods(EngineImpl &p_engine);

} // namespace standin
