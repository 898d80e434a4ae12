#include "plugin/export_plugin.h"

#include <string>
#include <vector>

#include "godot/containers.h"
#include "godot/editor_plugin_calls.h"
#include "godot/project_calls.h"
#include "godot/ref.h"
#include "plugin/export_rule.h"

namespace corvane {

namespace {

constexpr const char *PLUGIN_EXPORT_NAME = "!corvane";
constexpr int64_t ERROR_OK = 0;

} // namespace

godot::String CorvaneExportPlugin::_get_name() const {
	return godot::String(PLUGIN_EXPORT_NAME);
}

void CorvaneExportPlugin::_export_file(const godot::String &p_path) {
	if (!is_addon_path(p_path.utf8())) {
		return;
	}
	if (extension_file_skips_addon_files()) {
		godot::export_plugin_skip(get_owner());
	}
}

bool extension_file_skips_addon_files() {
	const godot::Ref file = godot::make_ref_counted("ConfigFile");
	if (!file || godot::config_file_load(file.get(), godot::String(ADDON_EXTENSION_FILE)) != ERROR_OK) {
		return true;
	}
	const godot::String section("libraries");
	if (!godot::config_file_has_section(file.get(), section)) {
		return true;
	}
	const std::vector<std::string> keys =
			godot::packed_string_array_items(godot::config_file_get_section_keys(file.get(), section));
	return skips_addon_files(keys);
}

} // namespace corvane
