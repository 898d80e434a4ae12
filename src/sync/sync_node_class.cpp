#include "classes.h"
#include "sync/sync_node.h"

namespace corvane {

namespace {

godot::ClassDef make_sync_node_class() {
	godot::ClassDef cls{};
	cls.name = SyncNode::CLASS_NAME;
	cls.base = "Node";
	cls.level = godot::Level::Scene;
	cls.exposed = false;
	cls.editor_plugin = false;
	cls.reference_counted = false;
	cls.construct = [](GDExtensionObjectPtr owner) -> godot::Instance * { return new SyncNode(owner); };
	cls.virtuals = {
		{ "_ready", 3218959716,
				[](GDExtensionClassInstancePtr p, const GDExtensionConstTypePtr *, GDExtensionTypePtr) {
					godot::run_virtual<SyncNode>(p, "ready", [](SyncNode &n) { n._ready(); });
				} },
		{ "_process", 373806689,
				[](GDExtensionClassInstancePtr p, const GDExtensionConstTypePtr *args, GDExtensionTypePtr) {
					const double delta = *static_cast<const double *>(args[0]);
					godot::run_virtual<SyncNode>(p, "process", [delta](SyncNode &n) { n._process(delta); });
				} },
	};
	return cls;
}

} // namespace

const godot::ClassDef &sync_node_class() {
	static const godot::ClassDef cls = make_sync_node_class();
	return cls;
}

} // namespace corvane
