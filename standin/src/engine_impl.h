// The engine's state behind standin::Engine, shared by the interface functions, the class
// database, the object model and the engine classes.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "api_data.h"
#include "gdextension_interface.h"
#include "objects.h"
#include "standin/engine.h"
#include "variant.h"
#include "world_state.h"

namespace standin {

class EngineImpl;
struct FontWorld;
struct EditorHostState; // editor_host_state.h

namespace rt {

// The arguments of an engine method, already converted to the declared types; vararg
// methods get their extra arguments after the declared ones.
struct EngineCall {
	EngineImpl &engine;
	Object *self;
	std::vector<Value> &args;
	CallError error; // set by the method to report a call error
};
using EngineMethodFn = std::function<Value(EngineCall &)>;

// What classdb_get_method_bind hands out.
struct MethodBind {
	const ApiMethod *api = nullptr;
	std::string cls, name;
	Signature sig;
	EngineMethodFn fn; // empty: known to the data but not modelled by the stand-in
};

struct Message {
	Callable callable;
	std::vector<Value> args;
};

} // namespace rt

class EngineImpl {
public:
	explicit EngineImpl(EngineConfig p_config);
	~EngineImpl();

	EngineConfig cfg;

	// --- library -----------------------------------------------------------------------
	void *dl = nullptr;
	std::filesystem::path gdextension_path, library_path;
	std::string load_error;
	bool entered = false;
	GDExtensionInitialization init{};
	int level_reached = -1; // highest level initialised
	bool initialized = false;
	std::optional<GDExtensionMainLoopCallbacks> main_loop;
	void *library_token() { return &token; }

	bool load(const std::filesystem::path &p_gdextension);
	void initialize();
	void deinitialize();
	void unload();
	void free_all_objects();
	std::filesystem::path project_dir_for(const std::filesystem::path &p_gdextension) const;

	// --- records -----------------------------------------------------------------------
	std::vector<std::string> trace;
	std::vector<LogLine> log;
	std::vector<SignalEmission> emissions;
	void add_trace(std::string p_s) { trace.push_back(std::move(p_s)); }
	void add_log(LogLine p_line);
	void engine_error(const std::string &p_text); // an error the engine itself reports

	// --- class database ----------------------------------------------------------------
	std::map<std::string, std::unique_ptr<ExtensionClass>, std::less<>> classes;
	std::vector<std::string> class_order;
	std::vector<std::unique_ptr<ExtensionClass>> retired; // unregistered; live objects may still point here
	std::vector<std::string> plugins;
	std::map<std::string, ObjectId> plugin_instances;
	rt::Object *editor_node = nullptr;
	void unregister_class(const std::string &p_name);
	const ExtensionClass *ext_class(std::string_view p_name) const;
	std::string parent_of_class(std::string_view p_name) const; // engine or extension
	bool class_exists(std::string_view p_name) const;
	bool inherits(std::string_view p_cls, std::string_view p_ancestor) const;
	std::string engine_base(std::string_view p_cls) const; // first engine class up the chain
	// method binds by (class, method, hash)
	std::map<std::pair<std::string, std::string>, std::unique_ptr<rt::MethodBind>> binds;
	const rt::MethodBind *method_bind(std::string_view p_cls, std::string_view p_name, int64_t p_hash);
	const rt::MethodBind *find_engine_method(std::string_view p_cls, std::string_view p_name);
	// The engine of this configuration has the method of the data (an older one lacks the
	// 4.7 additions).
	bool has_api_method(const rt::ApiMethod &p_m) const;
	struct VirtualEntry {
		const ExtensionClass *cls = nullptr; // the class that answered
		GDExtensionClassCallVirtual fn = nullptr;
		void *call_data = nullptr; // with call_virtual_with_data_func
		bool found() const { return fn || call_data; }
	};
	// The engine asks an extension for a virtual once per object, when the object first
	// needs it, and keeps the answer with the object.
	std::map<std::tuple<ObjectId, std::string, uint32_t>, VirtualEntry> virtual_cache;
	VirtualEntry find_virtual(rt::Object *p_o, std::string_view p_name, uint32_t p_hash);
	// Asks the class and its extension ancestors, without keeping the answer.
	VirtualEntry ask_virtual(const ExtensionClass *p_c, std::string_view p_name, uint32_t p_hash);
	void forget_virtuals(ObjectId p_id);

	// --- objects -----------------------------------------------------------------------
	std::unordered_map<ObjectId, std::unique_ptr<rt::Object>> objects;
	std::unordered_set<const void *> live;
	ObjectId next_id = 1;
	rt::Object *root = nullptr;
	std::map<std::string, rt::Object *, std::less<>> singletons;
	rt::Object *editor_settings_obj = nullptr;
	rt::Object *base_control = nullptr;

	rt::Object *new_object(std::string_view p_engine_class); // the bare engine object
	rt::Object *construct(std::string_view p_cls); // engine or extension class, POSTINITIALIZE sent
	rt::Object *get(ObjectId p_id) const;
	rt::Object *singleton(std::string_view p_name);
	void destroy(rt::Object *p_o); // Object.free / object_destroy
	// A Ref lets go of a reference-counted object: its count goes down, and the last one frees it.
	void release_reference(rt::Object *p_o);
	void notify(rt::Object *p_o, int p_what, bool p_reversed = false);
	bool call_virtual(rt::Object *p_o, std::string_view p_name, std::vector<Value> p_args, Value *p_ret);
	bool has_virtual_impl(rt::Object *p_o, std::string_view p_name);

	// calls by name: extension methods, then engine methods
	Value call_method(rt::Object *p_o, std::string_view p_method, std::vector<Value> p_args, CallError &p_err);
	Value call_callable(const Callable &p_c, std::vector<Value> p_args, CallError &p_err);
	Value call_extension_method(
			rt::Object *p_o, const ExtensionMethod &p_m, const std::vector<Value> &p_args, CallError &p_err);
	// initial: what the result Variant holds before the call (a failed call leaves it)
	Value call_extension_method(rt::Object *p_o, const ExtensionMethod &p_m, const std::vector<Value> &p_args,
			CallError &p_err, const Value &p_initial);
	Value ptrcall_extension_method(
			rt::Object *p_o, const ExtensionMethod &p_m, const std::vector<Value> &p_args, bool &p_ok);
	Value call_engine_method(rt::Object *p_o, const rt::MethodBind &p_mb, std::vector<Value> p_args, CallError &p_err);

	// --- signals and messages ----------------------------------------------------------
	bool has_signal(rt::Object *p_o, std::string_view p_signal) const;
	int connect(rt::Object *p_o, const std::string &p_signal, const Callable &p_c, uint32_t p_flags);
	void disconnect(rt::Object *p_o, const std::string &p_signal, const Callable &p_c);
	bool is_connected(rt::Object *p_o, const std::string &p_signal, const Callable &p_c) const;
	int emit(rt::Object *p_o, const std::string &p_signal, std::vector<Value> p_args);
	std::deque<rt::Message> messages;
	bool flushing_messages = false;
	void push_message(Callable p_c, std::vector<Value> p_args);
	void flush_messages();

	// --- scene tree --------------------------------------------------------------------
	bool add_child(rt::Object *p_parent, rt::Object *p_child);
	void remove_child(rt::Object *p_parent, rt::Object *p_child);
	void propagate_enter_tree(rt::Object *p_n);
	void propagate_ready(rt::Object *p_n);
	void propagate_exit_tree(rt::Object *p_n);
	void collect_tree(rt::Object *p_n, std::vector<rt::Object *> &p_out);
	std::vector<ObjectId> delete_queue;
	uint64_t frame = 0;
	void step_frame(double p_delta);
	void process_redraws();

	// --- controls and canvas -----------------------------------------------------------
	rt::Object *focus_owner = nullptr;
	void grab_focus(rt::Object *p_c);
	void release_focus(rt::Object *p_c);
	std::map<uint64_t, CanvasItemRecord> canvas_items;
	uint64_t next_rid = 1;
	rt::Object *drawing = nullptr; // the CanvasItem whose _draw runs
	uint64_t new_canvas_item(ObjectId p_owner);
	bool is_visible_in_tree(rt::Object *p_o) const;

	// --- the editor world --------------------------------------------------------------
	double editor_scale = 1.0;
	std::map<std::string, Value> editor_settings;
	// Stores a setting; a new key or a different value emits the settings' "settings_changed"
	// at once, as the editor does on every change (an equal value or an erase emits nothing).
	void store_editor_setting(const std::string &p_name, Value p_value);
	std::map<std::pair<std::string, std::string>, Color> theme_colors;
	// (theme type, name) to the icon the theme keeps a reference to (gui_methods.cpp)
	std::map<std::pair<std::string, std::string>, ObjectId> theme_icons;
	bool dark_mode_supported = false, dark_mode = false;

	// --- pointer and keys (input_methods.cpp) -----------------------------------------
	Vector2 mouse_position;
	std::set<int64_t> pressed_keys;

	// --- the editor host (editor_host_methods.cpp) ---------------------------------------
	std::shared_ptr<EditorHostState> editor_host;

	// --- the sync's engine classes (project_methods.cpp, editor_world_methods.cpp) -------
	WorldState world;

	// --- engine classes (engine_methods.cpp) ------------------------------------------
	std::map<std::pair<std::string, std::string>, rt::EngineMethodFn> engine_methods;
	void register_engine_methods();

	// --- fonts and text (font_methods.cpp) ---------------------------------------------
	std::shared_ptr<FontWorld> fonts;

private:
	char token = 0;
};

// The engine the interface functions answer for (one at a time).
EngineImpl *current_engine();
void set_current_engine(EngineImpl *p_e);

GDExtensionInterfaceFunctionPtr get_proc_address(const char *p_name);

// Engine classes kept in files of their own, registered by register_engine_methods.
void register_font_methods(EngineImpl &p_engine); // font_methods.cpp
void register_canvas_methods(EngineImpl &p_engine); // canvas_methods.cpp
void register_input_event_methods(EngineImpl &p_engine); // input_event_methods.cpp
const FontRecord &font_record_of(const EngineImpl &p_engine);
void clear_font_record(EngineImpl &p_engine);
void set_system_font_lookup(EngineImpl &p_engine, SystemFontLookup p_lookup);
void set_text_server_available(EngineImpl &p_engine, bool p_available);
void set_glyph_filter(EngineImpl &p_engine, GlyphFilter p_filter);
// A builtin method for pointer calls by type, name and the data's hash; nullptr otherwise.
GDExtensionPtrBuiltInMethod builtin_method(VariantType p_type, const std::string &p_name, int64_t p_hash);

} // namespace standin
