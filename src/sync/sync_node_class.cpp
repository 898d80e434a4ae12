#include "classes.h"
#include "sync/sync_node.h"

namespace corvane {

namespace {

godot::ClassDef make_sync_node_class() {
	godot::ClassDef cls{};
	cls.name = SyncNode::CLASS_NAME;
	cls.base = "Node";
	cls.level = godot::Level::SCENE;
	cls.exposed = false;
	cls.editor_plugin = false;
	cls.reference_counted = false;
	cls.construct = [](GDExtensionObjectPtr p_owner) -> godot::Instance * { return new SyncNode(p_owner); };
	cls.virtuals = {
		{ "_ready", 3218959716,
				[](GDExtensionClassInstancePtr p_p, const GDExtensionConstTypePtr *, GDExtensionTypePtr) {
					godot::run_virtual<SyncNode>(p_p, "ready", [](SyncNode &p_n) { p_n.ready(); });
				} },
		{ "_process", 373806689,
				[](GDExtensionClassInstancePtr p_p, const GDExtensionConstTypePtr *p_args, GDExtensionTypePtr) {
					const double delta = *static_cast<const double *>(p_args[0]);
					godot::run_virtual<SyncNode>(p_p, "process", [delta](SyncNode &p_n) { p_n.process(delta); });
				} },
	};
	return cls;
}

} // namespace

const godot::ClassDef &sync_node_class() {
	static const godot::ClassDef CLS = make_sync_node_class();
	return CLS;
}

} // namespace corvane
