// The engine's set-up and the test-facing API.
#include "standin/engine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "callable.h"
#include "engine_impl.h"
#include "gui_methods.h"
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
void set_current_engine(EngineImpl *p_e) {
	g_engine = p_e;
}

namespace rt {

Object *live_object(const void *p_ptr) {
	EngineImpl *e = current_engine();
	if (!e || !p_ptr || !e->live.count(p_ptr)) {
		return nullptr;
	}
	return static_cast<Object *>(const_cast<void *>(p_ptr));
}

Object *live_object_by_id(ObjectId p_id) {
	EngineImpl *e = current_engine();
	return e ? e->get(p_id) : nullptr;
}

ObjectId slot_object_id(const VariantSlot *p_slot) {
	ObjectId id;
	std::memcpy(&id, p_slot->data + 8, 8);
	return id;
}

} // namespace rt

// --- EngineImpl ------------------------------------------------------------------------

EngineImpl::EngineImpl(EngineConfig p_config) : cfg(std::move(p_config)) {
	register_engine_methods();
	root = new_object("Window");
	root->name = "root";
	root->in_tree = true;
	root->ready = true;
	if (cfg.editor) {
		editor_settings_obj = new_object("EditorSettings");
		editor_settings_obj->refcount = 1; // the editor's own reference
		// The editor's root node holds its base control (and, later, the editor plug-ins).
		editor_node = new_object("EditorNode");
		editor_node->parent = root;
		root->children.push_back(editor_node);
		base_control = new_object("Panel");
		base_control->name = "EditorBaseControl";
		base_control->parent = editor_node;
		editor_node->children.push_back(base_control);
		for (Object *o : { editor_node, base_control }) {
			o->in_tree = true;
			o->ready = true;
		}
	}
}

EngineImpl::~EngineImpl() {
	unload();
	objects.clear();
	live.clear();
}

void EngineImpl::add_log(LogLine p_line) {
	if (cfg.echo_log) {
		const char *kind = p_line.kind == LogLine::Kind::WARNING ? "WARNING" :
				p_line.kind == LogLine::Kind::SCRIPT_ERROR       ? "SCRIPT ERROR" :
																   "ERROR";
		std::fprintf(stderr, "%s: %s%s%s\n   at: %s (%s:%d)\n", kind, p_line.description.c_str(),
				p_line.message.empty() ? "" : " - ", p_line.message.c_str(), p_line.function.c_str(),
				p_line.file.c_str(), p_line.line);
	}
	log.push_back(std::move(p_line));
}

void EngineImpl::engine_error(const std::string &p_text) {
	LogLine l;
	l.kind = LogLine::Kind::ENGINE;
	l.description = p_text;
	l.function = "standin";
	l.file = "standin";
	add_log(std::move(l));
}

void EngineImpl::store_editor_setting(const std::string &p_name, Value p_value) {
	auto [it, inserted] = editor_settings.try_emplace(p_name, p_value);
	if (!inserted) {
		if (it->second == p_value) {
			return;
		}
		it->second = std::move(p_value);
	}
	if (editor_settings_obj) {
		emit(editor_settings_obj, "settings_changed", {});
	}
}

const ExtensionClass *EngineImpl::ext_class(std::string_view p_name) const {
	auto it = classes.find(p_name);
	return it == classes.end() ? nullptr : it->second.get();
}

std::string EngineImpl::parent_of_class(std::string_view p_name) const {
	if (const ExtensionClass *c = ext_class(p_name)) {
		return c->parent;
	}
	if (const ApiClass *c = api_class(p_name)) {
		return c->inherits;
	}
	if (const char *parent = internal_class_parent(p_name)) {
		return parent;
	}
	return {};
}

bool EngineImpl::class_exists(std::string_view p_name) const {
	return ext_class(p_name) || api_class(p_name);
}

bool EngineImpl::inherits(std::string_view p_cls, std::string_view p_ancestor) const {
	std::string c(p_cls);
	for (int guard = 0; !c.empty() && guard < 256; ++guard) {
		if (c == p_ancestor) {
			return true;
		}
		c = parent_of_class(c);
	}
	return false;
}

std::string EngineImpl::engine_base(std::string_view p_cls) const {
	std::string c(p_cls);
	while (ext_class(c)) {
		c = ext_class(c)->parent;
	}
	return c;
}

void EngineImpl::unregister_class(const std::string &p_name) {
	auto it = classes.find(p_name);
	if (it == classes.end()) {
		return;
	}
	retired.push_back(std::move(it->second));
	classes.erase(it);
	class_order.erase(std::remove(class_order.begin(), class_order.end(), p_name), class_order.end());
	for (auto v = virtual_cache.begin(); v != virtual_cache.end();) {
		const Object *o = get(std::get<0>(v->first));
		const bool of_class = v->second.cls == retired.back().get() || (o && o->ext == retired.back().get());
		v = of_class ? virtual_cache.erase(v) : std::next(v);
	}
}

const MethodBind *EngineImpl::method_bind(std::string_view p_cls, std::string_view p_name, int64_t p_hash) {
	const ApiMethod *m = api_method(p_cls, p_name);
	if (!m || (m->flags & 8) || !api_hash_matches(*m, p_hash) || !has_api_method(*m)) {
		return nullptr; // unknown, virtual, or another signature: no bind, as in the engine
	}
	auto key = std::make_pair(std::string(m->cls), std::string(m->name));
	auto it = binds.find(key);
	if (it != binds.end()) {
		return it->second.get();
	}
	auto mb = std::make_unique<MethodBind>();
	mb->api = m;
	mb->cls = m->cls;
	mb->name = m->name;
	mb->sig = api_signature(*m);
	if (auto f = engine_methods.find(key); f != engine_methods.end()) {
		mb->fn = f->second;
	}
	const MethodBind *raw = mb.get();
	binds.emplace(key, std::move(mb));
	return raw;
}

bool EngineImpl::has_api_method(const ApiMethod &p_m) const {
	return cfg.methods_added_in_4_7 || !api_method_added_in_4_7(p_m);
}

const MethodBind *EngineImpl::find_engine_method(std::string_view p_cls, std::string_view p_name) {
	// The editor's internal classes take their methods from the nearest class the data lists.
	std::string cls = engine_base(p_cls);
	while (!cls.empty() && !api_class(cls)) {
		cls = parent_of_class(cls);
	}
	const ApiMethod *m = api_method(cls, p_name);
	if (!m || (m->flags & 8) || !has_api_method(*m)) {
		return nullptr;
	}
	return method_bind(m->cls, m->name, m->hash);
}

// --- ExtensionClass --------------------------------------------------------------------

const ExtensionMethod *ExtensionClass::find_method(std::string_view p_n) const {
	for (const ExtensionMethod &m : methods) {
		if (m.name == p_n) {
			return &m;
		}
	}
	return nullptr;
}
const ExtensionProperty *ExtensionClass::find_property(std::string_view p_n) const {
	for (const ExtensionProperty &p : properties) {
		if (p.info.name == p_n) {
			return &p;
		}
	}
	return nullptr;
}
const ExtensionSignal *ExtensionClass::find_signal(std::string_view p_n) const {
	for (const ExtensionSignal &s : signals) {
		if (s.name == p_n) {
			return &s;
		}
	}
	return nullptr;
}

// --- Engine ----------------------------------------------------------------------------

Engine::Engine(EngineConfig p_config) {
	if (current_engine()) {
		std::fprintf(stderr, "standin: a second Engine replaces the current one\n");
	}
	impl = std::make_unique<EngineImpl>(std::move(p_config));
	set_current_engine(impl.get());
}

Engine::~Engine() {
	set_current_engine(impl.get());
	impl.reset();
	set_current_engine(nullptr);
}

GDExtensionInterfaceFunctionPtr Engine::proc_address(const char *p_name) const {
	set_current_engine(impl.get());
	return get_proc_address(p_name);
}
void *Engine::library_token() {
	return impl->library_token();
}
GDExtensionInterfaceGetProcAddress Engine::interface_lookup() {
	return &get_proc_address;
}

StringNameCounts Engine::string_name_counts() {
	const NameCounts counts = name_counts();
	return { counts.names, counts.references, counts.faults };
}

const EngineConfig &Engine::config() const {
	return impl->cfg;
}
bool Engine::load(const std::filesystem::path &p_p) {
	return impl->load(p_p);
}
const std::string &Engine::load_error() const {
	return impl->load_error;
}
void Engine::initialize() {
	impl->initialize();
}
void Engine::call_level_callback(bool p_initialize, int p_level) {
	EngineImpl &e = *impl;
	if (!e.entered) {
		return;
	}
	e.add_trace(std::string(p_initialize ? "initialize " : "deinitialize ") + std::to_string(p_level));
	auto callback = p_initialize ? e.init.initialize : e.init.deinitialize;
	callback(e.init.userdata, static_cast<GDExtensionInitializationLevel>(p_level));
}
void Engine::deinitialize() {
	impl->deinitialize();
}
bool Engine::is_initialized() const {
	return impl->initialized;
}
int Engine::minimum_level() const {
	return impl->entered ? int(impl->init.minimum_initialization_level) : -1;
}

const ExtensionClass *Engine::find_class(std::string_view p_name) const {
	return impl->ext_class(p_name);
}
std::vector<std::string> Engine::extension_classes() const {
	return impl->class_order;
}
bool Engine::class_exists(std::string_view p_name) const {
	return impl->class_exists(p_name);
}
bool Engine::is_parent_class(std::string_view p_cls, std::string_view p_ancestor) const {
	return impl->inherits(p_cls, p_ancestor);
}
std::vector<std::string> Engine::editor_plugins() const {
	return impl->plugins;
}

std::vector<ObjectId> Engine::start_editor_plugins() {
	EngineImpl &e = *impl;
	std::vector<ObjectId> out;
	if (!e.cfg.editor || !e.root) {
		return out;
	}
	if (!e.editor_node) {
		e.editor_node = e.new_object("EditorNode");
		e.add_child(e.root, e.editor_node);
	}
	for (const std::string &name : std::vector<std::string>(e.plugins)) {
		auto it = e.plugin_instances.find(name);
		if (it != e.plugin_instances.end() && e.get(it->second)) {
			out.push_back(it->second);
			continue;
		}
		Object *o = e.construct(name);
		if (!o) {
			continue;
		}
		e.plugin_instances[name] = o->id;
		e.add_trace("editor_plugin_started " + name);
		e.add_child(e.editor_node, o);
		out.push_back(o->id);
	}
	return out;
}

ObjectId Engine::editor_plugin_instance(std::string_view p_cls) const {
	auto it = impl->plugin_instances.find(std::string(p_cls));
	return it != impl->plugin_instances.end() && impl->get(it->second) ? it->second : 0;
}

const std::vector<std::string> &Engine::trace() const {
	return impl->trace;
}
void Engine::clear_trace() {
	impl->trace.clear();
}
const std::vector<LogLine> &Engine::log() const {
	return impl->log;
}
void Engine::clear_log() {
	impl->log.clear();
}
std::vector<LogLine> Engine::errors() const {
	std::vector<LogLine> out;
	for (const LogLine &l : impl->log) {
		if (l.kind == LogLine::Kind::ERROR || l.kind == LogLine::Kind::SCRIPT_ERROR) {
			out.push_back(l);
		}
	}
	return out;
}

ObjectId Engine::root() const {
	return impl->root ? impl->root->id : 0;
}
ObjectId Engine::instantiate(std::string_view p_cls) {
	Object *o = impl->construct(p_cls);
	return o ? o->id : 0;
}
bool Engine::is_alive(ObjectId p_id) const {
	return impl->get(p_id) != nullptr;
}
std::string Engine::class_of(ObjectId p_id) const {
	Object *o = impl->get(p_id);
	return o ? o->class_name() : std::string();
}
bool Engine::is_class(ObjectId p_id, std::string_view p_cls) const {
	Object *o = impl->get(p_id);
	return o && impl->inherits(o->class_name(), p_cls);
}
std::vector<ObjectId> Engine::live_objects(std::string_view p_cls) const {
	std::vector<ObjectId> ids;
	for (const auto &[id, o] : impl->objects) {
		if (!o->freeing && impl->inherits(o->class_name(), p_cls)) {
			ids.push_back(id);
		}
	}
	std::sort(ids.begin(), ids.end());
	return ids;
}

Value Engine::call(ObjectId p_id, std::string_view p_method, std::vector<Value> p_args, CallError *p_err) {
	return call(p_id, p_method, std::move(p_args), p_err, Value());
}

Value Engine::call(ObjectId p_id, std::string_view p_method, std::vector<Value> p_args, CallError *p_err,
		const Value &p_initial_result) {
	CallError e;
	Value r;
	Object *o = impl->get(p_id);
	if (!o) {
		e.error = GDEXTENSION_CALL_ERROR_INSTANCE_IS_NULL;
	} else {
		const ExtensionMethod *m = nullptr;
		for (const ExtensionClass *c = o->ext; c && !m; c = impl->ext_class(c->parent)) {
			m = c->find_method(p_method);
		}
		r = m ? impl->call_extension_method(o, *m, p_args, e, p_initial_result) :
				impl->call_method(o, p_method, std::move(p_args), e);
	}
	if (p_err) {
		*p_err = e;
	}
	return r;
}

Value Engine::ptrcall(ObjectId p_id, std::string_view p_method, std::vector<Value> p_args, bool *p_ok) {
	bool done = false;
	Value r;
	if (Object *o = impl->get(p_id)) {
		for (const ExtensionClass *c = o->ext; c; c = impl->ext_class(c->parent)) {
			if (const ExtensionMethod *m = c->find_method(p_method)) {
				r = impl->ptrcall_extension_method(o, *m, p_args, done);
				break;
			}
		}
	}
	if (p_ok) {
		*p_ok = done;
	}
	return r;
}

bool Engine::has_virtual(std::string_view p_cls, std::string_view p_name, uint32_t p_hash) {
	const ExtensionClass *c = impl->ext_class(p_cls);
	return c && impl->ask_virtual(c, p_name, p_hash).found();
}

bool Engine::call_virtual(ObjectId p_id, std::string_view p_name, std::vector<Value> p_args, Value *p_ret) {
	return impl->call_virtual(impl->get(p_id), p_name, std::move(p_args), p_ret);
}

void Engine::notification(ObjectId p_id, int p_what, bool p_reversed) {
	if (Object *o = impl->get(p_id)) {
		impl->notify(o, p_what, p_reversed);
	}
}

void Engine::free(ObjectId p_id) {
	if (Object *o = impl->get(p_id)) {
		impl->destroy(o);
	}
}

bool Engine::recreate_instance(ObjectId p_id) {
	Object *o = impl->get(p_id);
	if (!o || !o->ext || !o->ext->info.recreate_instance_func) {
		return false;
	}
	const ExtensionClass *cls = o->ext;
	impl->add_trace("recreate_instance " + cls->name);
	// The old instance goes as its library would take it with it; its bindings go too.
	if (o->instance && cls->info.free_instance_func) {
		cls->info.free_instance_func(cls->info.class_userdata, o->instance);
	}
	o->instance = nullptr;
	auto bindings = std::move(o->bindings);
	o->bindings.clear();
	for (auto &[token, b] : bindings) {
		if (b.callbacks.free_callback) {
			b.callbacks.free_callback(token, o, b.binding);
		}
	}
	GDExtensionClassInstancePtr made = cls->info.recreate_instance_func(cls->info.class_userdata, o);
	if (impl->get(p_id)) {
		o->ext = cls;
		o->instance = made;
	}
	return true;
}

void Engine::add_to_tree(ObjectId p_node, ObjectId p_parent) {
	Object *p = impl->get(p_parent ? p_parent : root());
	Object *n = impl->get(p_node);
	if (p && n) {
		impl->add_child(p, n);
	}
}
void Engine::remove_from_tree(ObjectId p_node) {
	Object *n = impl->get(p_node);
	if (n && n->parent) {
		impl->remove_child(n->parent, n);
	}
}
ObjectId Engine::parent_of(ObjectId p_node) const {
	Object *n = impl->get(p_node);
	return n && n->parent ? n->parent->id : 0;
}
std::vector<ObjectId> Engine::children_of(ObjectId p_node) const {
	std::vector<ObjectId> out;
	if (Object *n = impl->get(p_node)) {
		for (Object *c : n->children) {
			out.push_back(c->id);
		}
	}
	return out;
}
bool Engine::is_inside_tree(ObjectId p_node) const {
	Object *n = impl->get(p_node);
	return n && n->in_tree;
}
bool Engine::is_ready(ObjectId p_node) const {
	Object *n = impl->get(p_node);
	return n && n->ready;
}
void Engine::step_frame(double p_delta) {
	impl->step_frame(p_delta);
}
uint64_t Engine::frame_count() const {
	return impl->frame;
}
void Engine::flush_messages() {
	impl->flush_messages();
}

std::vector<QueuedCall> Engine::queued_calls() const {
	std::vector<QueuedCall> calls;
	for (const rt::Message &message : impl->messages) {
		QueuedCall call;
		call.args = message.args;
		const CallableData *d = message.callable.data.get();
		// Bound arguments follow the call's own, innermost binding last.
		while (d && d->kind == CallableData::Kind::BOUND) {
			call.args.insert(call.args.end(), d->binds.begin(), d->binds.end());
			d = d->inner.get();
		}
		if (d && d->kind == CallableData::Kind::METHOD) {
			call.object = d->object;
			call.method = d->method;
		}
		calls.push_back(std::move(call));
	}
	return calls;
}

int Engine::connect(ObjectId p_id, std::string_view p_signal, const Callable &p_c, uint32_t p_flags) {
	Object *o = impl->get(p_id);
	return o ? impl->connect(o, std::string(p_signal), p_c, p_flags) : 31;
}
int Engine::emit_signal(ObjectId p_id, std::string_view p_signal, std::vector<Value> p_args) {
	Object *o = impl->get(p_id);
	return o ? impl->emit(o, std::string(p_signal), std::move(p_args)) : 2;
}
bool Engine::is_connected(ObjectId p_id, std::string_view p_signal, const Callable &p_c) const {
	Object *o = impl->get(p_id);
	return o && impl->is_connected(o, std::string(p_signal), p_c);
}
size_t Engine::connection_count(ObjectId p_id, std::string_view p_signal) const {
	Object *o = impl->get(p_id);
	if (!o) {
		return 0;
	}
	auto it = o->connections.find(std::string(p_signal));
	return it == o->connections.end() ? 0 : it->second.size();
}
const std::vector<SignalEmission> &Engine::emissions() const {
	return impl->emissions;
}
void Engine::clear_emissions() {
	impl->emissions.clear();
}

Vector2 Engine::control_size(ObjectId p_id) const {
	Object *o = impl->get(p_id);
	return o ? o->size : Vector2{};
}
void Engine::set_control_size(ObjectId p_id, Vector2 p_size) {
	Object *o = impl->get(p_id);
	if (!o || o->size == p_size) {
		return;
	}
	o->size = p_size;
	impl->notify(o, NOTIFICATION_RESIZED);
	if (impl->get(p_id) && o->in_tree) {
		o->redraw_queued = true;
	}
}
int64_t Engine::focus_mode(ObjectId p_id) const {
	Object *o = impl->get(p_id);
	return o ? o->focus_mode : 0;
}
ObjectId Engine::focus_owner() const {
	return impl->focus_owner ? impl->focus_owner->id : 0;
}
bool Engine::clip_contents(ObjectId p_id) const {
	Object *o = impl->get(p_id);
	return o && o->clip_contents;
}

void Engine::set_editor_scale(double p_scale) {
	impl->editor_scale = p_scale;
}
void Engine::set_editor_setting(const std::string &p_name, Value p_value) {
	impl->store_editor_setting(p_name, std::move(p_value));
}
void Engine::erase_editor_setting(const std::string &p_name) {
	impl->editor_settings.erase(p_name);
}
std::optional<Value> Engine::editor_setting(const std::string &p_name) const {
	auto it = impl->editor_settings.find(p_name);
	if (it == impl->editor_settings.end()) {
		return std::nullopt;
	}
	return it->second;
}
void Engine::set_theme_color(const std::string &p_theme_type, const std::string &p_name, Color p_c) {
	impl->theme_colors[{ p_theme_type, p_name }] = p_c;
}
void Engine::erase_theme_color(const std::string &p_theme_type, const std::string &p_name) {
	impl->theme_colors.erase({ p_theme_type, p_name });
}
ObjectId Engine::set_theme_icon(const std::string &p_theme_type, const std::string &p_name) {
	erase_theme_icon(p_theme_type, p_name);
	Object *icon = impl->construct("ImageTexture");
	if (!icon) {
		return 0;
	}
	icon->refcount = 1; // the theme's reference
	impl->theme_icons[{ p_theme_type, p_name }] = icon->id;
	return icon->id;
}
void Engine::erase_theme_icon(const std::string &p_theme_type, const std::string &p_name) {
	auto it = impl->theme_icons.find({ p_theme_type, p_name });
	if (it == impl->theme_icons.end()) {
		return;
	}
	Object *icon = impl->get(it->second);
	impl->theme_icons.erase(it);
	if (icon && --icon->refcount <= 0) {
		impl->destroy(icon);
	}
}
bool Engine::drag_tab(ObjectId p_tab_bar, int64_t p_from, int64_t p_to) {
	Object *bar = impl->get(p_tab_bar);
	return bar && impl->inherits(bar->class_name(), "TabBar") && standin::drag_tab(*impl, bar, p_from, p_to);
}
void Engine::set_dark_mode(bool p_supported, bool p_dark) {
	impl->dark_mode_supported = p_supported;
	impl->dark_mode = p_dark;
}
void Engine::set_mouse_position(Vector2 p_position) {
	impl->mouse_position = p_position;
}
void Engine::set_key_pressed(int64_t p_keycode, bool p_pressed) {
	if (p_pressed) {
		impl->pressed_keys.insert(p_keycode);
	} else {
		impl->pressed_keys.erase(p_keycode);
	}
}
ObjectId Engine::editor_settings() const {
	return impl->editor_settings_obj ? impl->editor_settings_obj->id : 0;
}
ObjectId Engine::base_control() const {
	return impl->base_control ? impl->base_control->id : 0;
}

const std::map<uint64_t, CanvasItemRecord> &Engine::canvas_items() const {
	return impl->canvas_items;
}
Rid Engine::canvas_item_of(ObjectId p_node) const {
	Object *o = impl->get(p_node);
	return Rid{ o ? o->canvas_item : 0 };
}

const FontRecord &Engine::font_record() const {
	return font_record_of(*impl);
}
void Engine::clear_font_record() {
	standin::clear_font_record(*impl);
}
void Engine::set_system_font_lookup(SystemFontLookup p_lookup) {
	standin::set_system_font_lookup(*impl, std::move(p_lookup));
}
void Engine::set_text_server_available(bool p_available) {
	standin::set_text_server_available(*impl, p_available);
}
void Engine::set_glyph_filter(GlyphFilter p_filter) {
	standin::set_glyph_filter(*impl, std::move(p_filter));
}

} // namespace standin
