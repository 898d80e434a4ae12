// The editor as its plug-ins see it, for tests: the command palette, the bottom panel, the
// main screen, the docks, the export plug-ins and an export run, the registration data of
// editor settings (revert values, property infos), saved scenes, windows of their own, and
// switches that take parts of the editor away. Everything here needs an Engine made with
// EngineConfig::editor.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "standin/engine.h"

namespace standin {

struct PaletteCommand {
	std::string shown_name;
	std::string key;
	std::string shortcut_text;
	Callable callable;
};

struct BottomPanelItem {
	ObjectId control = 0;
	ObjectId button = 0; // the panel's button for the item, which add_control_to_bottom_panel returns
	std::string title;
};

struct DockedControl {
	ObjectId control = 0;
	int64_t slot = 0;
	ObjectId holder = 0; // the slot's TabContainer, or the holder of closed docks for slot -1
	ObjectId wrapper = 0; // the dock's own node between the holder and the control
};

// Parts of the editor that a test takes away; every part is there by default.
struct EditorParts {
	bool command_palette = true; // EditorInterface.get_command_palette answers null without
	bool main_screen = true; // EditorInterface.get_editor_main_screen answers null without
	bool editor_settings = true; // EditorInterface.get_editor_settings answers null without
};
void set_editor_parts(Engine &p_engine, const EditorParts &p_parts);

// The command palette EditorInterface.get_command_palette answers (made on first use; 0 when a
// test took it away).
ObjectId command_palette(Engine &p_engine);
// The command palette's commands in the order they were added.
std::vector<PaletteCommand> palette_commands(Engine &p_engine);
// What picking a command in the palette does: its callable is called with no arguments.
// False when there is no command of that key or the call failed.
bool run_palette_command(Engine &p_engine, std::string_view p_key);

// The bottom panel's items in the order they were added, and the one it shows (0: none).
std::vector<BottomPanelItem> bottom_panel_items(Engine &p_engine);
ObjectId shown_bottom_panel_item(Engine &p_engine);

// The container EditorInterface.get_editor_main_screen answers (made on first use), and the
// name of the main-screen editor the editor shows ("2D" at start).
ObjectId editor_main_screen(Engine &p_engine);
std::string current_main_screen(Engine &p_engine);
// The user picks a main-screen tab: what EditorInterface.set_main_screen_editor does.
void select_main_screen(Engine &p_engine, const std::string &p_name);

// The controls plug-ins put into docks, in the order they were added.
std::vector<DockedControl> docked_controls(Engine &p_engine);

// The export plug-ins the editor holds, in the order they were added.
std::vector<ObjectId> export_plugins(Engine &p_engine);
// An export of the files: each path goes through every export plug-in's `_export_file`
// (type "", no features); answers the paths some plug-in skipped, in order.
std::vector<std::string> export_files(Engine &p_engine, const std::vector<std::string> &p_paths);

// What EditorSettings.set_initial_value and add_property_info registered for a setting.
std::optional<Value> editor_setting_initial_value(Engine &p_engine, const std::string &p_name);
std::optional<Dictionary> editor_setting_property_info(Engine &p_engine, const std::string &p_name);

// What the editor does when it saves a scene: every plug-in emits "scene_saved" with the path.
void save_scene(Engine &p_engine, const std::string &p_path);

// A Window of its own in the tree (as a floating dock has), child of the root.
ObjectId make_editor_window(Engine &p_engine, std::string_view p_title = {});

} // namespace standin
