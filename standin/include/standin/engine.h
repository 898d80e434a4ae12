// The stand-in engine: a headless host that loads a GDExtension library the way the
// engine does and answers its C interface. One Engine may exist at a time (the interface
// functions are plain C functions without a context pointer).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "standin/extension_class.h"
#include "standin/fonts.h"
#include "standin/value.h"

namespace standin {

struct EngineConfig {
	bool editor = false; // run as the editor: Editor level, EditorInterface, "editor_hint" feature
	// The engine is an editor build, as every engine that runs the editor is: a project it
	// runs gets the Editor level too and the "editor" and "editor_runtime" features. false:
	// an export template ("template" feature, no Editor level, no editor classes).
	bool editor_build = true;
	uint32_t major = 4, minor = 7, patch = 0; // reported engine version
	bool version_query = true; // false: get_godot_version and get_godot_version2 are missing
	// false: the engine lacks the 4.7 methods that the 4.6.3 data does not list
	// (src/api_additions.inc), as Godot 4.6 does: their binds are not found and
	// ClassDB.class_has_method answers false for them.
	bool methods_added_in_4_7 = true;
	bool feature_single = true; // OS.has_feature("single")
	bool feature_double = false; // OS.has_feature("double")
	// true: the engine's first load, which initialises every level from Core whatever the
	// library's minimum; false: from the minimum level on, as a hot reload does.
	bool init_from_core = true;
	// Refuse a library whose compatibility_minimum is newer than the reported version, as
	// the engine does; off lets a test reach the entry function with an older version.
	bool honor_compatibility_minimum = true;
	std::filesystem::path project_dir; // what res:// means; empty: the current directory
	bool echo_log = true; // mirror log lines to stderr
};

struct LogLine {
	enum class Kind { ERROR, WARNING, SCRIPT_ERROR, ENGINE };
	Kind kind = Kind::ERROR;
	std::string description;
	std::string message; // the *_with_message variants; empty otherwise
	std::string function;
	std::string file;
	int32_t line = 0;
	bool editor_notify = false;
};

struct SignalEmission {
	ObjectId object = 0;
	std::string signal;
	std::vector<Value> args;
	uint64_t frame = 0;
	bool from_message_queue = false; // emitted by a deferred call or connection at the frame's end
};

// A call waiting in the message queue (a deferred call or a deferred signal connection):
// the object and method it will reach, with its arguments (bound ones included).
struct QueuedCall {
	ObjectId object = 0; // 0 for a custom callable
	std::string method;
	std::vector<Value> args;
};

struct DrawCommand {
	// "rect", "polygon", "polyline", "glyph" (TextServer), "char", "string" (Font), "transform"
	// (the transform of the commands after it: x' = points[0] * x + points[1] * y + points[2])
	std::string kind;
	Rect2 rect;
	Color color;
	bool filled = true;
	double width = -1.0;
	bool antialiased = false;
	std::vector<Vector2> points; // polygon, polyline; transform: x axis, y axis, origin
	std::vector<Color> colors; // polygon, polyline: one per point, or one for all
	Vector2 position; // glyph, char, string: on the baseline
	int64_t font_size = 0; // glyph, char, string
	int64_t glyph_index = 0; // glyph
	Rid font; // glyph: the font's text-server RID
	uint32_t code_point = 0; // char
	ObjectId font_object = 0; // char, string: the Font drawn with
	std::string text; // string
};

struct CanvasItemRecord {
	Rid rid;
	Rid parent;
	ObjectId owner = 0; // the CanvasItem node whose own item this is; 0 for server-made items
	bool freed = false;
	std::vector<DrawCommand> commands;
	int64_t clears = 0; // RenderingServer.canvas_item_clear calls
};

// The StringName values alive in the whole process, the engine's and the library's alike, and
// the faults seen: a name destroyed more often than it was made, a destroyed value destroyed,
// copied or read again. Names are process-wide, so tests compare counts before and after.
struct StringNameCounts {
	uint64_t names = 0; // distinct names held by at least one value
	uint64_t references = 0; // values holding a name
	uint64_t faults = 0;
};

// Modifier keys held with an input event.
struct Modifiers {
	bool shift = false;
	bool ctrl = false;
	bool alt = false;
	bool meta = false;
};

struct KeyEventSpec {
	int64_t keycode = 0; // Key enum, without modifier masks
	int64_t unicode = 0;
	bool pressed = true;
	bool echo = false;
	Modifiers mods;
	int64_t physical_keycode = 0;
};

struct MouseButtonSpec {
	int64_t button_index = 1; // MouseButton: 1 left, 2 right, 3 middle, 4/5 wheel up/down
	bool pressed = true;
	Vector2 position; // local to the control (the stand-in has no transforms)
	double factor = 1.0;
	int64_t button_mask = 0;
	bool double_click = false;
	Modifiers mods;
};

class EngineImpl;

class Engine {
public:
	explicit Engine(EngineConfig p_config = {});
	~Engine(); // de-initialises and unloads
	Engine(const Engine &) = delete;
	Engine &operator=(const Engine &) = delete;

	const EngineConfig &config() const;

	// Loading: parse the .gdextension file, dlopen the library for linux.x86_64, call the
	// entry symbol. Returns the entry function's result (false also when loading failed;
	// load_error() says why).
	bool load(const std::filesystem::path &p_gdextension);
	const std::string &load_error() const;
	// Runs the levels the library asked for (and Editor in editor mode), then the
	// main-loop startup callback. Both are idempotent; the destructor de-initialises.
	void initialize();
	void deinitialize();
	bool is_initialized() const;
	// Calls the library's initialise or de-initialise callback with any level number, as an
	// engine with more levels than 4.7 knows would; the stand-in's own state is not changed.
	void call_level_callback(bool p_initialize, int p_level);
	int minimum_level() const; // as the entry function filled it; -1 before

	// Class database.
	const ExtensionClass *find_class(std::string_view p_name) const;
	std::vector<std::string> extension_classes() const; // registration order
	bool class_exists(std::string_view p_name) const; // engine or extension class
	bool is_parent_class(std::string_view p_cls, std::string_view p_ancestor) const;
	std::vector<std::string> editor_plugins() const;
	// What the editor does at start-up: instantiates every added plug-in class that has no
	// instance yet and adds it to the tree (under a plain "EditorNode" below the root).
	// Returns the instances in plug-in order. editor_remove_plugin frees the instance.
	std::vector<ObjectId> start_editor_plugins();
	ObjectId editor_plugin_instance(std::string_view p_cls) const; // 0 when not started

	// Ordered interface events: "initialize 2", "register_class Terminal",
	// "register_method Terminal::get_font_size", "register_property Terminal::font_size",
	// "register_signal Terminal::bell", "editor_add_plugin TerminalPanel",
	// "editor_remove_plugin TerminalPanel", "unregister_class Terminal", "deinitialize 3",
	// "main_loop startup", "main_loop shutdown".
	const std::vector<std::string> &trace() const;
	void clear_trace();
	// print_error / print_warning lines, in order.
	const std::vector<LogLine> &log() const;
	void clear_log();
	std::vector<LogLine> errors() const; // the Error and ScriptError lines of log()

	// Objects.
	ObjectId root() const; // the scene root (a Window), always in the tree
	ObjectId instantiate(std::string_view p_cls); // 0 when the class cannot be instantiated
	bool is_alive(ObjectId p_id) const;
	std::string class_of(ObjectId p_id) const;
	bool is_class(ObjectId p_id, std::string_view p_cls) const;
	// The live objects of a class or of classes derived from it, by ascending id.
	std::vector<ObjectId> live_objects(std::string_view p_cls) const;
	// A method by name: an extension method through its Variant-call entry point, or an
	// engine method of the stand-in. err receives the call error (error 1 for an unknown method).
	Value call(ObjectId p_id, std::string_view p_method, std::vector<Value> p_args = {}, CallError *p_err = nullptr);
	// The same, with the result Variant holding initial_result before the call, so that a
	// test can see whether a failed call left it untouched.
	Value call(ObjectId p_id, std::string_view p_method, std::vector<Value> p_args, CallError *p_err,
			const Value &p_initial_result);
	// The extension method's ptrcall entry point, arguments converted to the declared types.
	// ok is false when the method is unknown or the arguments cannot be converted.
	Value ptrcall(ObjectId p_id, std::string_view p_method, std::vector<Value> p_args = {}, bool *p_ok = nullptr);
	// Asks the class's get_virtual with the name and hash.
	bool has_virtual(std::string_view p_cls, std::string_view p_name, uint32_t p_hash);
	// Calls a virtual of the object's class by name, with the hash of the engine's base
	// class virtual from the data; false when the class does not answer it.
	bool call_virtual(ObjectId p_id, std::string_view p_name, std::vector<Value> p_args = {}, Value *p_ret = nullptr);
	void notification(ObjectId p_id, int p_what, bool p_reversed = false);
	void free(ObjectId p_id); // like Object.free: PREDELETE, out of the tree, children, instance
	// What the engine does to an object of an extension class when it reloads the library:
	// the old instance and its bindings go, and the class's recreate_instance_func builds a
	// new one for the same object, which the object keeps (null: the object has no instance).
	// False when the object has no extension class with that callback.
	bool recreate_instance(ObjectId p_id);

	// Scene tree.
	void add_to_tree(ObjectId p_node, ObjectId p_parent = 0); // 0: the root
	void remove_from_tree(ObjectId p_node);
	ObjectId parent_of(ObjectId p_node) const;
	std::vector<ObjectId> children_of(ObjectId p_node) const;
	bool is_inside_tree(ObjectId p_node) const;
	bool is_ready(ObjectId p_node) const;
	// One frame: main-loop frame callback, _process of the nodes in the tree, the message
	// queue (deferred calls and signals), redraws, then queue_free deletions.
	void step_frame(double p_delta);
	uint64_t frame_count() const;
	void flush_messages();
	std::vector<QueuedCall> queued_calls() const;

	// Signals.
	int connect(ObjectId p_id, std::string_view p_signal, const Callable &p_c, uint32_t p_flags = 0);
	int emit_signal(ObjectId p_id, std::string_view p_signal, std::vector<Value> p_args = {});
	bool is_connected(ObjectId p_id, std::string_view p_signal, const Callable &p_c) const;
	size_t connection_count(ObjectId p_id, std::string_view p_signal) const;
	const std::vector<SignalEmission> &emissions() const;
	void clear_emissions();

	// Controls.
	Vector2 control_size(ObjectId p_id) const;
	void set_control_size(ObjectId p_id, Vector2 p_size); // sends NOTIFICATION_RESIZED when it changes
	int64_t focus_mode(ObjectId p_id) const;
	ObjectId focus_owner() const;
	bool clip_contents(ObjectId p_id) const;

	// The editor world and platform settings, set by tests.
	void set_editor_scale(double p_scale);
	void set_editor_setting(const std::string &p_name, Value p_value);
	void erase_editor_setting(const std::string &p_name);
	std::optional<Value> editor_setting(const std::string &p_name) const;
	void set_theme_color(const std::string &p_theme_type, const std::string &p_name, Color p_c);
	void erase_theme_color(const std::string &p_theme_type, const std::string &p_name);
	void set_dark_mode(bool p_supported, bool p_dark);
	// Gives the theme an icon (a new ImageTexture the theme keeps a reference to) and
	// returns it; every control answers get_theme_icon from this table.
	ObjectId set_theme_icon(const std::string &p_theme_type, const std::string &p_name);
	void erase_theme_icon(const std::string &p_theme_type, const std::string &p_name);
	// The user drags tab p_from of a TabBar to p_to (see gui_methods.h); false when the bar
	// does not let the tab be dragged there.
	bool drag_tab(ObjectId p_tab_bar, int64_t p_from, int64_t p_to);
	// Pointer and keys as Input and every CanvasItem report them (no transforms: the pointer
	// position is every canvas item's local position).
	void set_mouse_position(Vector2 p_position);
	void set_key_pressed(int64_t p_keycode, bool p_pressed);
	ObjectId editor_settings() const; // 0 outside the editor
	ObjectId base_control() const; // 0 outside the editor

	// Input (input_event_methods.cpp). Events are engine objects made here; the test holds a
	// reference to each. push_input delivers one as the engine's GUI does: a key event to
	// the focused control's _gui_input, a mouse or gesture event to p_target (the control
	// under the pointer; the stand-in does no hit testing) or else the focused control. A key
	// the GUI left unhandled then goes to `_shortcut_input` (editor_host.h). True when a
	// _gui_input accepted it (Control.accept_event) or a _shortcut_input handled it.
	ObjectId make_key_event(const KeyEventSpec &p_key);
	ObjectId make_mouse_button_event(const MouseButtonSpec &p_button);
	ObjectId make_mouse_motion_event(Vector2 p_position, int64_t p_button_mask = 0, const Modifiers &p_mods = {});
	ObjectId make_pan_gesture_event(Vector2 p_position, Vector2 p_delta, const Modifiers &p_mods = {});
	bool push_input(ObjectId p_event, ObjectId p_target = 0);
	// DisplayServer's clipboard and primary selection; has_feature answers true for the
	// clipboard and false for everything else unless set here.
	void set_clipboard(const std::string &p_text);
	std::string clipboard() const;
	std::string primary_clipboard() const;
	void set_display_feature(int64_t p_feature, bool p_supported);
	void set_primary_clipboard_supported(bool p_supported);
	// An editor shortcut (EditorSettings.get_shortcut) holding these input events.
	void set_editor_shortcut(const std::string &p_name, const std::vector<ObjectId> &p_events);
	// NOTIFICATION_THEME_CHANGED to every Control in the tree, as when the editor theme changes.
	void notify_theme_changed();
	// NOTIFICATION_WM_WINDOW_FOCUS_IN or _OUT to every node in the tree.
	void set_window_focused(bool p_focused);

	// RenderingServer record.
	const std::map<uint64_t, CanvasItemRecord> &canvas_items() const;
	Rid canvas_item_of(ObjectId p_canvas_item_node) const;

	// Fonts and text (standin/fonts.h).
	const FontRecord &font_record() const;
	void clear_font_record();
	// Puts a test's answer in place of fontconfig's for OS.get_system_font_path_for_text;
	// an empty function gives the search back to fontconfig.
	void set_system_font_lookup(SystemFontLookup p_lookup);
	// false: TextServerManager.get_primary_interface answers null, as with no text server.
	void set_text_server_available(bool p_available);
	// Rewrites every glyph Dictionary the text server hands out; an empty function stops it.
	void set_glyph_filter(GlyphFilter p_filter);

	// The interface lookup the engine hands to the entry function, and the library
	// handle it passes; tests use them to act as an extension would.
	GDExtensionInterfaceFunctionPtr proc_address(const char *p_name) const;
	void *library_token();
	// The same lookup as the plain function the engine hands over; it answers for the
	// engine that exists at the time of the call.
	static GDExtensionInterfaceGetProcAddress interface_lookup();

	static StringNameCounts string_name_counts();

	EngineImpl &get_impl() { return *impl; }

private:
	std::unique_ptr<EngineImpl> impl;
};

} // namespace standin
