// What the engine's class database knows of CorvaneExportPlugin: a reference-counted editor
// class with no methods of its own, answering the export virtuals below and nothing else (in
// particular not the two that ask whether scenes or resources are to be customised).
#include "classes.h"
#include "plugin/class_registration.h"
#include "plugin/export_plugin.h"

namespace corvane {

namespace {

std::vector<godot::VirtualDef> export_virtuals() {
	return {
		ready_virtual<CorvaneExportPlugin>(),
		{ "_get_name", 201670096,
				[](GDExtensionClassInstancePtr p_p, const GDExtensionConstTypePtr *, GDExtensionTypePtr r_ret) {
					godot::run_virtual<CorvaneExportPlugin>(p_p, "get_name", [r_ret](CorvaneExportPlugin &p_e) {
						*static_cast<godot::String *>(r_ret) = p_e._get_name();
					});
				} },
		{ "_export_file", 3533781844,
				[](GDExtensionClassInstancePtr p_p, const GDExtensionConstTypePtr *p_args, GDExtensionTypePtr) {
					const auto &path = *static_cast<const godot::String *>(p_args[0]);
					godot::run_virtual<CorvaneExportPlugin>(
							p_p, "export_file", [&path](CorvaneExportPlugin &p_e) { p_e._export_file(path); });
				} },
		// The scene and the resource come back unchanged: a null result leaves them as they are.
		{ "_customize_scene", 498701822,
				[](GDExtensionClassInstancePtr p_p, const GDExtensionConstTypePtr *, GDExtensionTypePtr r_ret) {
					godot::run_virtual<CorvaneExportPlugin>(p_p, "customize_scene",
							[r_ret](CorvaneExportPlugin &) { *static_cast<GDExtensionObjectPtr *>(r_ret) = nullptr; });
				} },
		{ "_customize_resource", 307917495,
				[](GDExtensionClassInstancePtr p_p, const GDExtensionConstTypePtr *, GDExtensionTypePtr) {
					// The result slot is the engine's reference, which starts null and stays so.
					godot::run_virtual<CorvaneExportPlugin>(p_p, "customize_resource", [](CorvaneExportPlugin &) {});
				} },
		{ "_get_customization_configuration_hash", 3905245786,
				[](GDExtensionClassInstancePtr p_p, const GDExtensionConstTypePtr *, GDExtensionTypePtr r_ret) {
					godot::run_virtual<CorvaneExportPlugin>(
							p_p, "get_customization_configuration_hash", [r_ret](CorvaneExportPlugin &p_e) {
								*static_cast<uint64_t *>(r_ret) = p_e._get_customization_configuration_hash();
							});
				} },
	};
}

} // namespace

const godot::ClassDef &export_plugin_class() {
	static const godot::ClassDef CLS = [] {
		godot::ClassDef c = internal_class<CorvaneExportPlugin>("EditorExportPlugin", godot::Level::EDITOR);
		// The engine counts references of this reference-counted base; the instance needs no hooks.
		c.reference_counted = true;
		c.virtuals = export_virtuals();
		return c;
	}();
	return CLS;
}

} // namespace corvane
