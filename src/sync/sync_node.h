// The node that watches the project directory for changes made outside the editor.
#pragma once

#include "godot/class_db.h"

namespace corvane {

class SyncNode : public godot::Instance {
public:
	static constexpr const char *CLASS_NAME = "SyncNode";
	explicit SyncNode(GDExtensionObjectPtr p_owner) : godot::Instance(p_owner) {}

	void ready() {}
	void process(double /*delta*/) {}
};

} // namespace corvane
