// Engine methods of the ClassDB singleton: what the engine's class database lists.
#pragma once

namespace standin {

class EngineImpl;

void register_classdb_methods(EngineImpl &p_engine);

} // namespace standin
