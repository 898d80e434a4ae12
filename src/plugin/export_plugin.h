// CorvaneExportPlugin: the export filter that keeps the add-on's editor-only files out of
// exported projects. It leaves every file outside the add-on's folder alone, changes no scene
// and no resource, and reads the add-on's extension file afresh for each file of the add-on.
//
// Main thread only (the editor exports on it). The editor holds the reference-counted object;
// the filter keeps nothing between calls.
#pragma once

#include <cstdint>

#include "godot/builtins.h"
#include "godot/class_db.h"

namespace corvane {

class CorvaneExportPlugin : public godot::Instance {
public:
	static constexpr const char *CLASS_NAME = "CorvaneExportPlugin";
	explicit CorvaneExportPlugin(GDExtensionObjectPtr p_owner) : godot::Instance(p_owner) {}

	// The export filter has nothing to do when it becomes ready.
	void _ready() {}
	// "!corvane".
	godot::String _get_name() const;
	// Leaves a file of the add-on out of the export (`skip`) unless the extension file lists
	// a library not tagged for the editor. The file's type and the export features are not
	// looked at.
	void _export_file(const godot::String &p_path);
	// Nothing is customised, so the configuration never changes.
	uint64_t _get_customization_configuration_hash() const { return 0; }
};

// Whether the add-on's extension file, as it reads now, leaves the add-on's files out of the
// export: also when it cannot be read or has no "libraries" section.
bool extension_file_skips_addon_files();

} // namespace corvane
