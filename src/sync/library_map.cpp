#include "sync/library_map.h"

#include "godot/containers.h"
#include "godot/project_calls.h"
#include "godot/ref.h"
#include "godot/variant_text.h"
#include "sync/editor_queries.h"

namespace corvane {

namespace {

constexpr int64_t ERROR_OK = 0;

void add_libraries(const godot::String &p_extension, LibraryMap &r_map) {
	const godot::Ref file = godot::make_ref_counted("ConfigFile");
	if (!file || godot::config_file_load(file.get(), p_extension) != ERROR_OK) {
		return;
	}
	const godot::String section("libraries");
	if (!godot::config_file_has_section(file.get(), section)) {
		return;
	}
	const godot::Variant nil;
	for (const std::string &key :
			godot::packed_string_array_items(godot::config_file_get_section_keys(file.get(), section))) {
		const godot::Variant value = godot::config_file_get_value(file.get(), section, godot::String(key), nil);
		const std::string library = global_path(godot::variant_to_text(value).utf8());
		r_map.insert_or_assign(library, p_extension);
	}
}

} // namespace

LibraryMap build_library_map() {
	LibraryMap map;
	for (const std::string &extension :
			godot::packed_string_array_items(godot::gdextension_manager_get_loaded_extensions())) {
		add_libraries(godot::String(extension), map);
	}
	return map;
}

} // namespace corvane
