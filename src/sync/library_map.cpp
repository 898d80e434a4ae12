#include "sync/library_map.h"

#include "godot/collections.h"
#include "godot/project_calls.h"
#include "sync/editor_queries.h"

namespace corvane {

namespace {

constexpr int64_t ERROR_OK = 0;

void add_libraries(const godot::String &p_extension, LibraryMap &r_map) {
	const godot::RefHandle file = godot::config_file_new();
	if (!file || godot::config_file_load(file.get(), p_extension) != ERROR_OK) {
		return;
	}
	const godot::String section("libraries");
	if (!godot::config_file_has_section(file.get(), section)) {
		return;
	}
	const godot::Variant nil;
	for (const godot::String &key :
			godot::packed_string_array_strings(godot::config_file_get_section_keys(file.get(), section))) {
		const godot::Variant value = godot::config_file_get_value(file.get(), section, key, nil);
		const std::string library = global_path(godot::variant_to_text(value).utf8());
		r_map.insert_or_assign(library, p_extension);
	}
}

} // namespace

LibraryMap build_library_map() {
	LibraryMap map;
	for (const godot::String &extension :
			godot::packed_string_array_strings(godot::gdextension_manager_get_loaded_extensions())) {
		add_libraries(extension, map);
	}
	return map;
}

} // namespace corvane
