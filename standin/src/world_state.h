// The state behind the engine classes that the external-change sync calls: the editor world
// that tests set, configuration files read by ConfigFile, and per-object state of windows
// and text editors. Owned by EngineImpl.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "standin/editor_world.h"
#include "standin/value.h"

namespace standin {

class EngineImpl;

struct ConfigFileData {
	// Sections and their keys in file order.
	std::vector<std::pair<std::string, std::vector<std::pair<std::string, Value>>>> sections;
};

struct TextEditVersions {
	int64_t version = 0;
	int64_t saved_version = 0;
};

struct WorldState {
	EditorWorld editor;
	std::map<ObjectId, ConfigFileData> config_files;
	std::map<ObjectId, bool> exclusive_windows;
	std::map<ObjectId, TextEditVersions> text_edits;
	ObjectId resource_filesystem = 0;
	ObjectId script_editor = 0;
};

// The parent of an editor-internal class that the engine's data does not list, or null.
const char *internal_class_parent(std::string_view p_class);

// The engine's ConfigFile text format, as far as extension files use it; nullopt on a
// syntax error.
std::optional<ConfigFileData> parse_config_file(const std::string &p_text);

// ProjectSettings.localize_path: a path inside the project directory as "res://...", the
// project directory itself as "res://", anything else unchanged.
std::string localize_project_path(const EngineImpl &p_engine, const std::string &p_path);

// The engine methods of project_methods.cpp and editor_world_methods.cpp.
void register_project_methods(EngineImpl &p_engine);
void register_editor_world_methods(EngineImpl &p_engine);
void register_sync_engine_methods(EngineImpl &p_engine);

} // namespace standin
