#include "plugin/export_rule.h"

#include <algorithm>

namespace corvane {

bool is_addon_path(std::string_view p_path) {
	return p_path.starts_with(ADDON_FOLDER);
}

bool is_editor_library_key(std::string_view p_key) {
	size_t begin = 0;
	while (true) {
		const size_t dot = p_key.find('.', begin);
		const std::string_view part = p_key.substr(begin, dot == std::string_view::npos ? dot : dot - begin);
		if (part == "editor") {
			return true;
		}
		if (dot == std::string_view::npos) {
			return false;
		}
		begin = dot + 1;
	}
}

bool skips_addon_files(std::span<const std::string> p_library_keys) {
	return std::all_of(p_library_keys.begin(), p_library_keys.end(),
			[](const std::string &p_key) { return is_editor_library_key(p_key); });
}

} // namespace corvane
