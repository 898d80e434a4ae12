// The engine's set-up and the test-facing API.
#include "standin/engine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "callable.h"
#include "engine_impl.h"
#include "notifications.h"
#include "registry.h"
#include "text.h"

namespace standin {

using namespace rt;

namespace {
EngineImpl *g_engine = nullptr;
}

EngineImpl *current_engine() {
	return g_engine;
}
void set_current_engine(EngineImpl *e) {
	g_engine = e;
}

namespace rt {

Object *live_object(const void *ptr) {
	EngineImpl *e = current_engine();
	if (!e || !ptr || !e->live.count(ptr))
		return nullptr;
	return static_cast<Object *>(const_cast<void *>(ptr));
}

Object *live_object_by_id(ObjectId id) {
	EngineImpl *e = current_engine();
	return e ? e->get(id) : nullptr;
}

ObjectId slot_object_id(const VariantSlot *slot) {
	ObjectId id;
	std::memcpy(&id, slot->data + 8, 8);
	return id;
}

} // namespace rt

// --- EngineImpl ------------------------------------------------------------------------

EngineImpl::EngineImpl(EngineConfig config) : cfg(std::move(config)) {
	register_engine_methods();
	root = new_object("Window");
	root->name = "root";
	root->in_tree = true;
	root->ready = true;
	if (cfg.editor) {
		editor_settings_obj = new_object("EditorSettings");
		editor_settings_obj->refcount = 1; // the editor's own reference
		base_control = new_object("Panel");
		base_control->name = "EditorBaseControl";
		base_control->parent = root;
		root->children.push_back(base_control);
		base_control->in_tree = true;
		base_control->ready = true;
	}
}

EngineImpl::~EngineImpl() {
	unload();
	objects.clear();
	live.clear();
}

void EngineImpl::add_log(LogLine line) {
	if (cfg.echo_log) {
		const char *kind = line.kind == LogLine::Kind::Warning ? "WARNING" :
				line.kind == LogLine::Kind::ScriptError        ? "SCRIPT ERROR" :
																 "ERROR";
		std::fprintf(stderr, "%s: %s%s%s\n   at: %s (%s:%d)\n", kind, line.description.c_str(),
				line.message.empty() ? "" : " - ", line.message.c_str(), line.function.c_str(), line.file.c_str(),
				line.line);
	}
	log.push_back(std::move(line));
}

void EngineImpl::engine_error(const std::string &text) {
	LogLine l;
	l.kind = LogLine::Kind::Engine;
	l.description = text;
	l.function = "standin";
	l.file = "standin";
	add_log(std::move(l));
}

const ExtensionClass *EngineImpl::ext_class(std::string_view name) const {
	auto it = classes.find(name);
	return it == classes.end() ? nullptr : it->second.get();
}

std::string EngineImpl::parent_of_class(std::string_view name) const {
	if (const ExtensionClass *c = ext_class(name))
		return c->parent;
	if (const ApiClass *c = api_class(name))
		return c->inherits;
	return {};
}

bool EngineImpl::class_exists(std::string_view name) const {
	return ext_class(name) || api_class(name);
}

bool EngineImpl::inherits(std::string_view cls, std::string_view ancestor) const {
	std::string c(cls);
	for (int guard = 0; !c.empty() && guard < 256; ++guard) {
		if (c == ancestor)
			return true;
		c = parent_of_class(c);
	}
	return false;
}

std::string EngineImpl::engine_base(std::string_view cls) const {
	std::string c(cls);
	while (ext_class(c))
		c = ext_class(c)->parent;
	return c;
}

void EngineImpl::unregister_class(const std::string &name) {
	auto it = classes.find(name);
	if (it == classes.end())
		return;
	retired.push_back(std::move(it->second));
	classes.erase(it);
	class_order.erase(std::remove(class_order.begin(), class_order.end(), name), class_order.end());
	for (auto v = virtual_cache.begin(); v != virtual_cache.end();)
		v = std::get<0>(v->first) == retired.back().get() ? virtual_cache.erase(v) : std::next(v);
}

const MethodBind *EngineImpl::method_bind(std::string_view cls, std::string_view name, int64_t hash) {
	const ApiMethod *m = api_method(cls, name);
	if (!m || (m->flags & 8) || !api_hash_matches(*m, hash))
		return nullptr; // unknown, virtual, or another signature: no bind, as in the engine
	auto key = std::make_pair(std::string(m->cls), std::string(m->name));
	auto it = binds.find(key);
	if (it != binds.end())
		return it->second.get();
	auto mb = std::make_unique<MethodBind>();
	mb->api = m;
	mb->cls = m->cls;
	mb->name = m->name;
	mb->sig = api_signature(*m);
	if (auto f = engine_methods.find(key); f != engine_methods.end())
		mb->fn = f->second;
	const MethodBind *raw = mb.get();
	binds.emplace(key, std::move(mb));
	return raw;
}

const MethodBind *EngineImpl::find_engine_method(std::string_view cls, std::string_view name) {
	const ApiMethod *m = api_method(engine_base(cls), name);
	if (!m || (m->flags & 8))
		return nullptr;
	return method_bind(m->cls, m->name, m->hash);
}

// --- ExtensionClass --------------------------------------------------------------------

const ExtensionMethod *ExtensionClass::find_method(std::string_view n) const {
	for (const ExtensionMethod &m : methods)
		if (m.name == n)
			return &m;
	return nullptr;
}
const ExtensionProperty *ExtensionClass::find_property(std::string_view n) const {
	for (const ExtensionProperty &p : properties)
		if (p.info.name == n)
			return &p;
	return nullptr;
}
const ExtensionSignal *ExtensionClass::find_signal(std::string_view n) const {
	for (const ExtensionSignal &s : signals)
		if (s.name == n)
			return &s;
	return nullptr;
}

// --- Engine ----------------------------------------------------------------------------

Engine::Engine(EngineConfig config) {
	if (current_engine())
		std::fprintf(stderr, "standin: a second Engine replaces the current one\n");
	impl_ = std::make_unique<EngineImpl>(std::move(config));
	set_current_engine(impl_.get());
}

Engine::~Engine() {
	set_current_engine(impl_.get());
	impl_.reset();
	set_current_engine(nullptr);
}

GDExtensionInterfaceFunctionPtr Engine::proc_address(const char *name) const {
	set_current_engine(impl_.get());
	return get_proc_address(name);
}
void *Engine::library_token() {
	return impl_->library_token();
}
GDExtensionInterfaceGetProcAddress Engine::interface_lookup() {
	return &get_proc_address;
}

const EngineConfig &Engine::config() const {
	return impl_->cfg;
}
bool Engine::load(const std::filesystem::path &p) {
	return impl_->load(p);
}
const std::string &Engine::load_error() const {
	return impl_->load_error;
}
void Engine::initialize() {
	impl_->initialize();
}
void Engine::call_level_callback(bool initialize, int level) {
	EngineImpl &e = *impl_;
	if (!e.entered)
		return;
	e.add_trace(std::string(initialize ? "initialize " : "deinitialize ") + std::to_string(level));
	auto callback = initialize ? e.init.initialize : e.init.deinitialize;
	callback(e.init.userdata, static_cast<GDExtensionInitializationLevel>(level));
}
void Engine::deinitialize() {
	impl_->deinitialize();
}
bool Engine::is_initialized() const {
	return impl_->initialized;
}
int Engine::minimum_level() const {
	return impl_->entered ? int(impl_->init.minimum_initialization_level) : -1;
}

const ExtensionClass *Engine::find_class(std::string_view name) const {
	return impl_->ext_class(name);
}
std::vector<std::string> Engine::extension_classes() const {
	return impl_->class_order;
}
bool Engine::class_exists(std::string_view name) const {
	return impl_->class_exists(name);
}
bool Engine::is_parent_class(std::string_view cls, std::string_view ancestor) const {
	return impl_->inherits(cls, ancestor);
}
std::vector<std::string> Engine::editor_plugins() const {
	return impl_->plugins;
}

std::vector<ObjectId> Engine::start_editor_plugins() {
	EngineImpl &e = *impl_;
	std::vector<ObjectId> out;
	if (!e.cfg.editor || !e.root)
		return out;
	if (!e.editor_node) {
		e.editor_node = e.new_object("Node");
		e.editor_node->name = "EditorNode";
		e.add_child(e.root, e.editor_node);
	}
	for (const std::string &name : std::vector<std::string>(e.plugins)) {
		auto it = e.plugin_instances.find(name);
		if (it != e.plugin_instances.end() && e.get(it->second)) {
			out.push_back(it->second);
			continue;
		}
		Object *o = e.construct(name);
		if (!o)
			continue;
		e.plugin_instances[name] = o->id;
		e.add_trace("editor_plugin_started " + name);
		e.add_child(e.editor_node, o);
		out.push_back(o->id);
	}
	return out;
}

ObjectId Engine::editor_plugin_instance(std::string_view cls) const {
	auto it = impl_->plugin_instances.find(std::string(cls));
	return it != impl_->plugin_instances.end() && impl_->get(it->second) ? it->second : 0;
}

const std::vector<std::string> &Engine::trace() const {
	return impl_->trace;
}
void Engine::clear_trace() {
	impl_->trace.clear();
}
const std::vector<LogLine> &Engine::log() const {
	return impl_->log;
}
void Engine::clear_log() {
	impl_->log.clear();
}
std::vector<LogLine> Engine::errors() const {
	std::vector<LogLine> out;
	for (const LogLine &l : impl_->log)
		if (l.kind == LogLine::Kind::Error || l.kind == LogLine::Kind::ScriptError)
			out.push_back(l);
	return out;
}

ObjectId Engine::root() const {
	return impl_->root ? impl_->root->id : 0;
}
ObjectId Engine::instantiate(std::string_view cls) {
	Object *o = impl_->construct(cls);
	return o ? o->id : 0;
}
bool Engine::is_alive(ObjectId id) const {
	return impl_->get(id) != nullptr;
}
std::string Engine::class_of(ObjectId id) const {
	Object *o = impl_->get(id);
	return o ? o->class_name() : std::string();
}
bool Engine::is_class(ObjectId id, std::string_view cls) const {
	Object *o = impl_->get(id);
	return o && impl_->inherits(o->class_name(), cls);
}

Value Engine::call(ObjectId id, std::string_view method, std::vector<Value> args, CallError *err) {
	return call(id, method, std::move(args), err, Value());
}

Value Engine::call(
		ObjectId id, std::string_view method, std::vector<Value> args, CallError *err, const Value &initial_result) {
	CallError e;
	Value r;
	Object *o = impl_->get(id);
	if (!o) {
		e.error = GDEXTENSION_CALL_ERROR_INSTANCE_IS_NULL;
	} else {
		const ExtensionMethod *m = nullptr;
		for (const ExtensionClass *c = o->ext; c && !m; c = impl_->ext_class(c->parent))
			m = c->find_method(method);
		r = m ? impl_->call_extension_method(o, *m, args, e, initial_result) :
				impl_->call_method(o, method, std::move(args), e);
	}
	if (err)
		*err = e;
	return r;
}

Value Engine::ptrcall(ObjectId id, std::string_view method, std::vector<Value> args, bool *ok) {
	bool done = false;
	Value r;
	if (Object *o = impl_->get(id))
		for (const ExtensionClass *c = o->ext; c; c = impl_->ext_class(c->parent))
			if (const ExtensionMethod *m = c->find_method(method)) {
				r = impl_->ptrcall_extension_method(o, *m, args, done);
				break;
			}
	if (ok)
		*ok = done;
	return r;
}

bool Engine::has_virtual(std::string_view cls, std::string_view name, uint32_t hash) {
	const ExtensionClass *c = impl_->ext_class(cls);
	return c && impl_->find_virtual(c, name, hash).found();
}

bool Engine::call_virtual(ObjectId id, std::string_view name, std::vector<Value> args, Value *ret) {
	return impl_->call_virtual(impl_->get(id), name, std::move(args), ret);
}

void Engine::notification(ObjectId id, int what, bool reversed) {
	if (Object *o = impl_->get(id))
		impl_->notify(o, what, reversed);
}

void Engine::free(ObjectId id) {
	if (Object *o = impl_->get(id))
		impl_->destroy(o);
}

void Engine::add_to_tree(ObjectId node, ObjectId parent) {
	Object *p = impl_->get(parent ? parent : root());
	Object *n = impl_->get(node);
	if (p && n)
		impl_->add_child(p, n);
}
void Engine::remove_from_tree(ObjectId node) {
	Object *n = impl_->get(node);
	if (n && n->parent)
		impl_->remove_child(n->parent, n);
}
ObjectId Engine::parent_of(ObjectId node) const {
	Object *n = impl_->get(node);
	return n && n->parent ? n->parent->id : 0;
}
std::vector<ObjectId> Engine::children_of(ObjectId node) const {
	std::vector<ObjectId> out;
	if (Object *n = impl_->get(node))
		for (Object *c : n->children)
			out.push_back(c->id);
	return out;
}
bool Engine::is_inside_tree(ObjectId node) const {
	Object *n = impl_->get(node);
	return n && n->in_tree;
}
bool Engine::is_ready(ObjectId node) const {
	Object *n = impl_->get(node);
	return n && n->ready;
}
void Engine::step_frame(double delta) {
	impl_->step_frame(delta);
}
uint64_t Engine::frame_count() const {
	return impl_->frame;
}
void Engine::flush_messages() {
	impl_->flush_messages();
}

int Engine::connect(ObjectId id, std::string_view signal, const Callable &c, uint32_t flags) {
	Object *o = impl_->get(id);
	return o ? impl_->connect(o, std::string(signal), c, flags) : 31;
}
int Engine::emit_signal(ObjectId id, std::string_view signal, std::vector<Value> args) {
	Object *o = impl_->get(id);
	return o ? impl_->emit(o, std::string(signal), std::move(args)) : 2;
}
bool Engine::is_connected(ObjectId id, std::string_view signal, const Callable &c) const {
	Object *o = impl_->get(id);
	return o && impl_->is_connected(o, std::string(signal), c);
}
size_t Engine::connection_count(ObjectId id, std::string_view signal) const {
	Object *o = impl_->get(id);
	if (!o)
		return 0;
	auto it = o->connections.find(std::string(signal));
	return it == o->connections.end() ? 0 : it->second.size();
}
const std::vector<SignalEmission> &Engine::emissions() const {
	return impl_->emissions;
}
void Engine::clear_emissions() {
	impl_->emissions.clear();
}

Vector2 Engine::control_size(ObjectId id) const {
	Object *o = impl_->get(id);
	return o ? o->size : Vector2{};
}
void Engine::set_control_size(ObjectId id, Vector2 size) {
	Object *o = impl_->get(id);
	if (!o || o->size == size)
		return;
	o->size = size;
	impl_->notify(o, NOTIFICATION_RESIZED);
	if (impl_->get(id) && o->in_tree)
		o->redraw_queued = true;
}
int64_t Engine::focus_mode(ObjectId id) const {
	Object *o = impl_->get(id);
	return o ? o->focus_mode : 0;
}
ObjectId Engine::focus_owner() const {
	return impl_->focus_owner ? impl_->focus_owner->id : 0;
}
bool Engine::clip_contents(ObjectId id) const {
	Object *o = impl_->get(id);
	return o && o->clip_contents;
}

void Engine::set_editor_scale(double scale) {
	impl_->editor_scale = scale;
}
void Engine::set_editor_setting(const std::string &name, Value value) {
	impl_->editor_settings[name] = std::move(value);
	impl_->settings_changed_pending = true;
}
void Engine::erase_editor_setting(const std::string &name) {
	impl_->editor_settings.erase(name);
	impl_->settings_changed_pending = true;
}
std::optional<Value> Engine::editor_setting(const std::string &name) const {
	auto it = impl_->editor_settings.find(name);
	if (it == impl_->editor_settings.end())
		return std::nullopt;
	return it->second;
}
void Engine::set_theme_color(const std::string &theme_type, const std::string &name, Color c) {
	impl_->theme_colors[{ theme_type, name }] = c;
}
void Engine::erase_theme_color(const std::string &theme_type, const std::string &name) {
	impl_->theme_colors.erase({ theme_type, name });
}
void Engine::set_dark_mode(bool supported, bool dark) {
	impl_->dark_mode_supported = supported;
	impl_->dark_mode = dark;
}
ObjectId Engine::editor_settings() const {
	return impl_->editor_settings_obj ? impl_->editor_settings_obj->id : 0;
}
ObjectId Engine::base_control() const {
	return impl_->base_control ? impl_->base_control->id : 0;
}

const std::map<uint64_t, CanvasItemRecord> &Engine::canvas_items() const {
	return impl_->canvas_items;
}
Rid Engine::canvas_item_of(ObjectId node) const {
	Object *o = impl_->get(node);
	return Rid{ o ? o->canvas_item : 0 };
}

} // namespace standin
