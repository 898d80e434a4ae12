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

namespace standin {

class EngineImpl;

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
	explicit EngineImpl(EngineConfig config);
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
	void *library_token() { return &token_; }

	bool load(const std::filesystem::path &gdextension);
	void initialize();
	void deinitialize();
	void unload();
	void free_all_objects();
	std::filesystem::path project_dir_for(const std::filesystem::path &gdextension) const;

	// --- records -----------------------------------------------------------------------
	std::vector<std::string> trace;
	std::vector<LogLine> log;
	std::vector<SignalEmission> emissions;
	void add_trace(std::string s) { trace.push_back(std::move(s)); }
	void add_log(LogLine line);
	void engine_error(const std::string &text); // an error the engine itself reports

	// --- class database ----------------------------------------------------------------
	std::map<std::string, std::unique_ptr<ExtensionClass>, std::less<>> classes;
	std::vector<std::string> class_order;
	std::vector<std::unique_ptr<ExtensionClass>> retired; // unregistered; live objects may still point here
	std::vector<std::string> plugins;
	std::map<std::string, ObjectId> plugin_instances;
	rt::Object *editor_node = nullptr;
	void unregister_class(const std::string &name);
	const ExtensionClass *ext_class(std::string_view name) const;
	std::string parent_of_class(std::string_view name) const; // engine or extension
	bool class_exists(std::string_view name) const;
	bool inherits(std::string_view cls, std::string_view ancestor) const;
	std::string engine_base(std::string_view cls) const; // first engine class up the chain
	// method binds by (class, method, hash)
	std::map<std::pair<std::string, std::string>, std::unique_ptr<rt::MethodBind>> binds;
	const rt::MethodBind *method_bind(std::string_view cls, std::string_view name, int64_t hash);
	const rt::MethodBind *find_engine_method(std::string_view cls, std::string_view name);
	struct VirtualEntry {
		const ExtensionClass *cls = nullptr; // the class that answered
		GDExtensionClassCallVirtual fn = nullptr;
		void *call_data = nullptr; // with call_virtual_with_data_func
		bool found() const { return fn || call_data; }
	};
	std::map<std::tuple<const ExtensionClass *, std::string, uint32_t>, VirtualEntry> virtual_cache;
	VirtualEntry find_virtual(const ExtensionClass *c, std::string_view name, uint32_t hash);

	// --- objects -----------------------------------------------------------------------
	std::unordered_map<ObjectId, std::unique_ptr<rt::Object>> objects;
	std::unordered_set<const void *> live;
	ObjectId next_id = 1;
	rt::Object *root = nullptr;
	std::map<std::string, rt::Object *, std::less<>> singletons;
	rt::Object *editor_settings_obj = nullptr;
	rt::Object *base_control = nullptr;

	rt::Object *new_object(std::string_view engine_class); // the bare engine object
	rt::Object *construct(std::string_view cls); // engine or extension class, POSTINITIALIZE sent
	rt::Object *get(ObjectId id) const;
	rt::Object *singleton(std::string_view name);
	void destroy(rt::Object *o); // Object.free / object_destroy
	void notify(rt::Object *o, int what, bool reversed = false);
	bool call_virtual(rt::Object *o, std::string_view name, std::vector<Value> args, Value *ret);
	bool has_virtual_impl(rt::Object *o, std::string_view name);

	// calls by name: extension methods, then engine methods
	Value call_method(rt::Object *o, std::string_view method, std::vector<Value> args, CallError &err);
	Value call_callable(const Callable &c, std::vector<Value> args, CallError &err);
	Value call_extension_method(
			rt::Object *o, const ExtensionMethod &m, const std::vector<Value> &args, CallError &err);
	// initial: what the result Variant holds before the call (a failed call leaves it)
	Value call_extension_method(rt::Object *o, const ExtensionMethod &m, const std::vector<Value> &args, CallError &err,
			const Value &initial);
	Value ptrcall_extension_method(rt::Object *o, const ExtensionMethod &m, const std::vector<Value> &args, bool &ok);
	Value call_engine_method(rt::Object *o, const rt::MethodBind &mb, std::vector<Value> args, CallError &err);

	// --- signals and messages ----------------------------------------------------------
	bool has_signal(rt::Object *o, std::string_view signal) const;
	int connect(rt::Object *o, const std::string &signal, const Callable &c, uint32_t flags);
	void disconnect(rt::Object *o, const std::string &signal, const Callable &c);
	bool is_connected(rt::Object *o, const std::string &signal, const Callable &c) const;
	int emit(rt::Object *o, const std::string &signal, std::vector<Value> args);
	std::deque<rt::Message> messages;
	void push_message(Callable c, std::vector<Value> args);
	void flush_messages();

	// --- scene tree --------------------------------------------------------------------
	bool add_child(rt::Object *parent, rt::Object *child);
	void remove_child(rt::Object *parent, rt::Object *child);
	void propagate_enter_tree(rt::Object *n);
	void propagate_ready(rt::Object *n);
	void propagate_exit_tree(rt::Object *n);
	void collect_tree(rt::Object *n, std::vector<rt::Object *> &out);
	std::vector<ObjectId> delete_queue;
	uint64_t frame = 0;
	void step_frame(double delta);
	void process_redraws();

	// --- controls and canvas -----------------------------------------------------------
	rt::Object *focus_owner = nullptr;
	void grab_focus(rt::Object *c);
	void release_focus(rt::Object *c);
	std::map<uint64_t, CanvasItemRecord> canvas_items;
	uint64_t next_rid = 1;
	rt::Object *drawing = nullptr; // the CanvasItem whose _draw runs
	uint64_t new_canvas_item(ObjectId owner);
	bool is_visible_in_tree(rt::Object *o) const;

	// --- the editor world --------------------------------------------------------------
	double editor_scale = 1.0;
	std::map<std::string, Value> editor_settings;
	bool settings_changed_pending = false;
	std::map<std::pair<std::string, std::string>, Color> theme_colors;
	bool dark_mode_supported = false, dark_mode = false;

	// --- engine classes (engine_methods.cpp) ------------------------------------------
	std::map<std::pair<std::string, std::string>, rt::EngineMethodFn> engine_methods;
	void register_engine_methods();

private:
	char token_ = 0;
};

// The engine the interface functions answer for (one at a time).
EngineImpl *current_engine();
void set_current_engine(EngineImpl *e);

GDExtensionInterfaceFunctionPtr get_proc_address(const char *name);
// A builtin method for pointer calls by type, name and the data's hash; nullptr otherwise.
GDExtensionPtrBuiltInMethod builtin_method(VariantType type, const std::string &name, int64_t hash);

} // namespace standin
