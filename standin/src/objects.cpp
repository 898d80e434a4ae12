// The object model: creation and release, notifications, virtual calls, calls by name,
// signals and the message queue.
#include <algorithm>
#include <cstring>

#include "callable.h"
#include "engine_impl.h"
#include "notifications.h"
#include "registry.h"
#include "text.h"

namespace standin {

using namespace rt;

namespace {

std::string callable_text(const Callable &p_c) {
	return Value(p_c).to_string();
}

// Storage for one argument or return value of a pointer call.
struct PtrValue {
	// Records how data is laid out, which decides both how get() reads it and how the destructor
	// frees it.
	TypeRef type;
	// The call receives pointers into this buffer, so a PtrValue must not move before the call
	// ends; callers keep them in unique_ptrs for that reason.
	alignas(8) unsigned char data[64] = {};
	// While false, get() yields nil and the destructor does nothing.
	bool live = false;

	void set(const TypeRef &p_t, const Value &p_v) {
		type = p_t;
		live = true;
		if (p_t.is_variant) {
			value_to_slot(p_v, data);
		} else {
			value_to_type(p_v, p_t.vt, data);
		}
	}
	// A void type stays not live, so get() returns nil and nothing is destroyed.
	void init_default(const TypeRef &p_t) {
		type = p_t;
		live = !p_t.is_void;
		if (p_t.is_void) {
			return;
		}
		if (p_t.is_variant) {
			slot_init_nil(data);
		} else {
			type_init_default(p_t.vt, data);
		}
	}
	Value get() const {
		if (!live) {
			return Value();
		}
		return type.is_variant ? slot_to_value(data) : type_to_value(type.vt, data);
	}
	// Object types are skipped because the buffer holds only a raw pointer; call_virtual releases
	// reference-counted results separately.
	~PtrValue() {
		if (!live) {
			return;
		}
		if (type.is_variant) {
			slot_destroy(data);
		} else if (type.vt != VariantType::OBJECT) {
			type_destroy(type.vt, data);
		}
	}
};

// The error code is read as the 32-bit integer it is: extensions report codes outside
// GDExtensionCallErrorType (such as 1337), which the enum type cannot hold.
CallError call_error_of(const GDExtensionCallError &p_e) {
	static_assert(sizeof(p_e.error) == sizeof(int32_t));
	int32_t code;
	std::memcpy(&code, &p_e.error, sizeof code);
	return CallError{ code, p_e.argument, p_e.expected };
}

// NIL marks a Variant-typed property, so such a value is passed as a variant slot rather than a
// typed value.
TypeRef type_of_property(const PropertyInfo &p_p) {
	TypeRef t;
	t.vt = p_p.type;
	t.is_variant = p_p.type == VariantType::NIL;
	t.is_object = p_p.type == VariantType::OBJECT;
	return t;
}

} // namespace

// --- creation and release --------------------------------------------------------------

Object *EngineImpl::new_object(std::string_view p_engine_class) {
	// Ids grow by one per object. objects owns the Object, and live holds its raw pointer.
	auto o = std::make_unique<Object>();
	o->id = next_id++;
	o->engine_class = std::string(p_engine_class);
	o->name = o->engine_class;
	Object *raw = o.get();
	live.insert(raw);
	objects.emplace(raw->id, std::move(o));
	// CanvasItem and its descendants get a canvas item keyed by the object's id.
	if (inherits(p_engine_class, "CanvasItem")) {
		raw->canvas_item = new_canvas_item(raw->id);
	}
	return raw;
}

// Extension classes are tried before API classes, so an extension class shadows an engine class of
// the same name. Abstract, virtual or factory-less classes fail with an engine error and nullptr.
Object *EngineImpl::construct(std::string_view p_cls) {
	if (const ExtensionClass *c = ext_class(p_cls)) {
		if (c->info.is_abstract || c->info.is_virtual || !c->info.create_instance_func) {
			engine_error("Class \"" + c->name + "\" can't be instantiated");
			return nullptr;
		}
		// The extension sends NOTIFICATION_POSTINITIALIZE itself when asked to.
		Object *o = live_object(c->info.create_instance_func(c->info.class_userdata, true));
		if (!o) {
			engine_error("create_instance of \"" + c->name + "\" returned no object");
		}
		return o;
	}
	const ApiClass *c = api_class(p_cls);
	if (!c || !c->instantiable) {
		engine_error("Class \"" + std::string(p_cls) + "\" can't be instantiated");
		return nullptr;
	}
	// notify() returns at once for an object without an extension instance, so here POSTINITIALIZE
	// reaches no handler.
	Object *o = new_object(p_cls);
	notify(o, NOTIFICATION_POSTINITIALIZE);
	return o;
}

Object *EngineImpl::get(ObjectId p_id) const {
	auto it = objects.find(p_id);
	return it == objects.end() ? nullptr : it->second.get();
}

// Created lazily from the API singleton list on first request and cached, so later requests return
// the same object. destroy() removes cache entries pointing at the destroyed object.
Object *EngineImpl::singleton(std::string_view p_name) {
	auto it = singletons.find(p_name);
	if (it != singletons.end()) {
		return it->second;
	}
	// The engine's own messages: an editor build knows the editor's singleton but hands it
	// out only in the editor; an export template has no such singleton.
	if (p_name == "EditorInterface" && !cfg.editor) {
		engine_error(cfg.editor_build ? "Can't retrieve singleton 'EditorInterface' outside of editor." :
										"Failed to retrieve non-existent singleton 'EditorInterface'.");
		return nullptr;
	}
	for (const ApiSingleton &s : api_singletons()) {
		if (p_name == s.name) {
			Object *o = new_object(s.type);
			singletons.emplace(std::string(p_name), o);
			return o;
		}
	}
	engine_error("Failed to retrieve non-existent singleton '" + std::string(p_name) + "'.");
	return nullptr;
}

// PREDELETE runs first, most derived class first. The object is then detached from its parent, its
// children destroyed, its instance and bindings freed, and every engine pointer to it cleared.
// Finally its owning entry is erased. freeing stops re-entry from callbacks.
void EngineImpl::destroy(Object *p_o) {
	if (!p_o || p_o->freeing) {
		return;
	}
	p_o->freeing = true;
	ObjectId id = p_o->id;
	notify(p_o, NOTIFICATION_PREDELETE, true);
	// A PREDELETE handler may already have destroyed the object, leaving p_o dangling, so the id
	// is checked instead of the pointer.
	if (!get(id)) {
		return;
	}
	if (p_o->parent) {
		remove_child(p_o->parent, p_o);
	}
	while (!p_o->children.empty()) {
		// Children go last to first, each through the full destroy path.
		destroy(p_o->children.back());
	}
	if (focus_owner == p_o) {
		focus_owner = nullptr;
	}
	if (p_o->canvas_item) {
		auto it = canvas_items.find(p_o->canvas_item);
		if (it != canvas_items.end()) {
			// The canvas item is only marked freed, not erased from canvas_items.
			it->second.freed = true;
		}
	}
	if (p_o->ext && p_o->ext->info.free_instance_func && p_o->instance) {
		p_o->ext->info.free_instance_func(p_o->ext->info.class_userdata, p_o->instance);
	}
	p_o->instance = nullptr;
	forget_virtuals(id);
	// Moved out so free callbacks run with the object's own map already empty.
	auto bindings = std::move(p_o->bindings);
	for (auto &[token, b] : bindings) {
		if (b.callbacks.free_callback) {
			b.callbacks.free_callback(token, p_o, b.binding);
		}
	}
	// erase returns the next iterator, so an object cached under several names loses all of them.
	for (auto it = singletons.begin(); it != singletons.end();) {
		it = it->second == p_o ? singletons.erase(it) : std::next(it);
	}
	if (editor_settings_obj == p_o) {
		editor_settings_obj = nullptr;
	}
	if (base_control == p_o) {
		base_control = nullptr;
	}
	if (editor_node == p_o) {
		editor_node = nullptr;
	}
	if (root == p_o) {
		root = nullptr;
	}
	// Erasing from objects destroys the Object through its unique_ptr, so p_o is invalid
	// afterwards.
	live.erase(p_o);
	objects.erase(id);
}

// --- notifications and virtuals --------------------------------------------------------

void EngineImpl::notify(Object *p_o, int p_what, bool p_reversed) {
	// Only objects with an extension instance get notifications; plain engine objects are skipped.
	if (!p_o || !p_o->ext || !p_o->instance) {
		return;
	}
	// Extension classes up to the engine base; non-reversed goes from the base down.
	std::vector<const ExtensionClass *> chain;
	// For extension B deriving from extension A deriving from Node, the chain is [B, A]. A normal
	// notification calls A then B, while a reversed one such as PREDELETE calls B then A.
	for (const ExtensionClass *c = p_o->ext; c; c = ext_class(c->parent)) {
		chain.push_back(c);
	}
	if (!p_reversed) {
		std::reverse(chain.begin(), chain.end());
	}
	ObjectId id = p_o->id;
	for (const ExtensionClass *c : chain) {
		// A handler may free the object or its instance, so both are rechecked before each class.
		if (!get(id) || !p_o->instance) {
			return;
		}
		if (c->info.notification_func) {
			c->info.notification_func(p_o->instance, p_what, p_reversed);
		}
	}
}

// Results, misses included, are cached per (id, name, hash), so each object asks the extension at
// most once per virtual until forget_virtuals drops the entries.
EngineImpl::VirtualEntry EngineImpl::find_virtual(Object *p_o, std::string_view p_name, uint32_t p_hash) {
	auto key = std::make_tuple(p_o->id, std::string(p_name), p_hash);
	auto it = virtual_cache.find(key);
	if (it != virtual_cache.end()) {
		return it->second;
	}
	VirtualEntry e = ask_virtual(p_o->ext, p_name, p_hash);
	virtual_cache[key] = e;
	return e;
}

void EngineImpl::forget_virtuals(ObjectId p_id) {
	// Keys sort by id first, so all of one object's keys lie between (id, "", 0) and (id+1, "",
	// 0), and that range is erased.
	virtual_cache.erase(virtual_cache.lower_bound(std::make_tuple(p_id, std::string(), uint32_t(0))),
			virtual_cache.lower_bound(std::make_tuple(p_id + 1, std::string(), uint32_t(0))));
}

// Walks from the most derived extension class towards its parents until one returns an
// implementation. A class offering both call-data functions is asked through them, otherwise
// through get_virtual_func. e.cls keeps the answering class for the later call.
EngineImpl::VirtualEntry EngineImpl::ask_virtual(const ExtensionClass *p_c, std::string_view p_name, uint32_t p_hash) {
	VirtualEntry e;
	for (const ExtensionClass *k = p_c; k && !e.found(); k = ext_class(k->parent)) {
		// The name is built in a local buffer for each query and destroyed right after it.
		alignas(8) unsigned char sn[8];
		name_init(sn, p_name);
		if (k->info.get_virtual_call_data_func && k->info.call_virtual_with_data_func) {
			e.call_data = k->info.get_virtual_call_data_func(k->info.class_userdata, sn, p_hash);
		} else if (k->info.get_virtual_func) {
			e.fn = k->info.get_virtual_func(k->info.class_userdata, sn, p_hash);
		}
		name_destroy(sn);
		if (e.found()) {
			e.cls = k;
		}
	}
	return e;
}

// Only names declared as virtuals of the engine base are looked up, using the API's hash.
bool EngineImpl::has_virtual_impl(Object *p_o, std::string_view p_name) {
	if (!p_o || !p_o->ext) {
		return false;
	}
	const ApiMethod *m = api_virtual(engine_base(p_o->ext->name), p_name);
	return m && find_virtual(p_o, p_name, m->hash).found();
}

// Returns false when there is no instance, the name is not a virtual of the engine base, or no
// class implements it. Otherwise it calls the implementation and returns true.
bool EngineImpl::call_virtual(Object *p_o, std::string_view p_name, std::vector<Value> p_args, Value *p_ret) {
	if (!p_o || !p_o->ext || !p_o->instance) {
		return false;
	}
	const ApiMethod *m = api_virtual(engine_base(p_o->ext->name), p_name);
	if (!m) {
		return false;
	}
	VirtualEntry e = find_virtual(p_o, p_name, m->hash);
	if (!e.found()) {
		return false;
	}
	Signature sig = api_signature(*m);
	std::vector<std::unique_ptr<PtrValue>> storage;
	std::vector<const void *> ptrs;
	for (size_t i = 0; i < sig.args.size(); ++i) {
		auto pv = std::make_unique<PtrValue>();
		// Missing arguments get their type's default. Typed arguments are converted when possible
		// and passed unchanged when not.
		Value v = i < p_args.size() ? p_args[i] : default_value(sig.args[i].vt);
		if (!sig.args[i].is_variant) {
			if (auto c = convert(v, sig.args[i].vt)) {
				v = *c;
			}
		}
		pv->set(sig.args[i], v);
		ptrs.push_back(pv->data);
		storage.push_back(std::move(pv));
	}
	// Default-constructed first, so the extension writes its result into a valid value.
	PtrValue r;
	r.init_default(sig.ret);
	// The call-data path needs the method name again, rebuilt for this call.
	if (e.call_data) {
		alignas(8) unsigned char sn[8];
		name_init(sn, p_name);
		e.cls->info.call_virtual_with_data_func(
				p_o->instance, sn, e.call_data, ptrs.data(), sig.ret.is_void ? nullptr : r.data);
		name_destroy(sn);
	} else {
		e.fn(p_o->instance, ptrs.data(), sig.ret.is_void ? nullptr : r.data);
	}
	if (p_ret) {
		*p_ret = r.get();
	}
	// A reference-counted result arrives in a Ref the engine owns (the extension filled it
	// with ref_set_object); the engine lets go of it once it has the value.
	if (!sig.ret.is_void && !sig.ret.is_variant && sig.ret.vt == VariantType::OBJECT) {
		if (Object *result = live_object(*reinterpret_cast<void *const *>(r.data))) {
			release_reference(result);
		}
	}
	return true;
}

// Only reference-counted engine classes are counted; at 0 or below the object is destroyed.
void EngineImpl::release_reference(Object *p_o) {
	const ApiClass *c = api_class(p_o->engine_class);
	if (c && c->refcounted && --p_o->refcount <= 0) {
		destroy(p_o);
	}
}

// --- calls by name ---------------------------------------------------------------------

Value EngineImpl::call_extension_method(
		Object *p_o, const ExtensionMethod &p_m, const std::vector<Value> &p_args, CallError &p_err) {
	// Forwards with a nil initial return value.
	return call_extension_method(p_o, p_m, p_args, p_err, Value());
}

// The return slot starts as p_initial, and the method writes its result over it. The extension's
// error is copied into p_err with its raw code kept.
Value EngineImpl::call_extension_method(Object *p_o, const ExtensionMethod &p_m, const std::vector<Value> &p_args,
		CallError &p_err, const Value &p_initial) {
	SlotArguments packed(p_args);
	const std::vector<const void *> &ptrs = packed.pointers;
	VariantSlot ret;
	slot_destroy(&ret);
	value_to_slot(p_initial, &ret);
	GDExtensionCallError e{ GDEXTENSION_CALL_OK, 0, 0 };
	// Without a call function the result is INVALID_METHOD and nothing is called.
	if (!p_m.call_func) {
		p_err.error = GDEXTENSION_CALL_ERROR_INVALID_METHOD;
		return Value();
	}
	p_m.call_func(p_m.userdata, p_o->instance, ptrs.data(), static_cast<GDExtensionInt>(p_args.size()), &ret, &e);
	p_err = call_error_of(e);
	return slot_to_value(&ret);
}

// Requires an exact argument count and a successful conversion to every declared type. Any failure
// returns nil with p_ok false and no call made.
Value EngineImpl::ptrcall_extension_method(
		Object *p_o, const ExtensionMethod &p_m, const std::vector<Value> &p_args, bool &p_ok) {
	p_ok = false;
	if (!p_m.ptrcall_func || p_args.size() != p_m.arguments.size()) {
		return Value();
	}
	std::vector<std::unique_ptr<PtrValue>> storage;
	std::vector<const void *> ptrs;
	for (size_t i = 0; i < p_args.size(); ++i) {
		TypeRef t = type_of_property(p_m.arguments[i]);
		Value v = p_args[i];
		if (!t.is_variant) {
			auto c = convert(v, t.vt);
			if (!c) {
				return Value();
			}
			v = *c;
		}
		auto pv = std::make_unique<PtrValue>();
		pv->set(t, v);
		ptrs.push_back(pv->data);
		storage.push_back(std::move(pv));
	}
	PtrValue r;
	// Without a return value r stays not live, so get() returns nil.
	TypeRef rt_type = p_m.has_return ? type_of_property(p_m.return_info) : TypeRef{};
	if (!p_m.has_return) {
		rt_type.is_void = true;
	}
	r.init_default(rt_type);
	p_m.ptrcall_func(p_m.userdata, p_o->instance, ptrs.data(), p_m.has_return ? r.data : nullptr);
	p_ok = true;
	return r.get();
}

// required is one past the last parameter without a default. With defaults [none, "1", none, "2"],
// required is 3, so calls with 3 or 4 arguments pass and a missing fourth argument is parsed from
// "2".
Value EngineImpl::call_engine_method(Object *p_o, const MethodBind &p_mb, std::vector<Value> p_args, CallError &p_err) {
	const Signature &sig = p_mb.sig;
	size_t declared = sig.args.size();
	size_t required = 0;
	for (size_t i = 0; i < declared; ++i) {
		if (!sig.defaults[i]) {
			required = i + 1;
		}
	}
	if (p_args.size() < required) {
		p_err = { GDEXTENSION_CALL_ERROR_TOO_FEW_ARGUMENTS, 0, static_cast<int32_t>(required) };
		return Value();
	}
	// Extra arguments are accepted only by vararg methods and are not type-checked below.
	if (p_args.size() > declared && !sig.is_vararg) {
		p_err = { GDEXTENSION_CALL_ERROR_TOO_MANY_ARGUMENTS, 0, static_cast<int32_t>(declared) };
		return Value();
	}
	for (size_t i = p_args.size(); i < declared; ++i) {
		p_args.push_back(parse_default(*sig.defaults[i], sig.args[i]));
	}
	for (size_t i = 0; i < declared; ++i) {
		const TypeRef &t = sig.args[i];
		// Variant parameters and exact types pass. Others must convert strictly, or the call fails
		// with the argument index and expected type.
		if (t.is_variant || p_args[i].type() == t.vt) {
			continue;
		}
		if (!can_convert_strict(p_args[i].type(), t.vt)) {
			p_err = { GDEXTENSION_CALL_ERROR_INVALID_ARGUMENT, static_cast<int32_t>(i), static_cast<int32_t>(t.vt) };
			return Value();
		}
		p_args[i] = *convert(p_args[i], t.vt);
	}
	// An unmodelled bind reports an engine error and returns nil or the return type's default,
	// with p_err left as passed in.
	if (!p_mb.fn) {
		engine_error("standin: " + p_mb.cls + "::" + p_mb.name + " is not modelled by the stand-in engine");
		return sig.ret.is_void || sig.ret.is_variant ? Value() : default_value(sig.ret.vt);
	}
	// The bound function reports errors through call.error, copied out afterwards.
	EngineCall call{ *this, p_o, p_args, {} };
	Value r = p_mb.fn(call);
	p_err = call.error;
	return r;
}

// Extension methods, searched up the extension chain, take precedence over engine methods of the
// same name.
Value EngineImpl::call_method(Object *p_o, std::string_view p_method, std::vector<Value> p_args, CallError &p_err) {
	for (const ExtensionClass *c = p_o->ext; c; c = ext_class(c->parent)) {
		if (const ExtensionMethod *m = c->find_method(p_method)) {
			return call_extension_method(p_o, *m, p_args, p_err);
		}
	}
	if (const MethodBind *mb = find_engine_method(p_o->engine_class, p_method)) {
		return call_engine_method(p_o, *mb, std::move(p_args), p_err);
	}
	p_err = { GDEXTENSION_CALL_ERROR_INVALID_METHOD, 0, 0 };
	return Value();
}

Value EngineImpl::call_callable(const Callable &p_c, std::vector<Value> p_args, CallError &p_err) {
	const CallableData *d = p_c.data.get();
	if (!d) {
		p_err = { GDEXTENSION_CALL_ERROR_INSTANCE_IS_NULL, 0, 0 };
		return Value();
	}
	switch (d->kind) {
		case CallableData::Kind::BOUND:
			// Binds go after the call's arguments: a callable bound with (5) and called with (1)
			// calls its inner callable with (1, 5). Nested bound callables recurse.
			p_args.insert(p_args.end(), d->binds.begin(), d->binds.end());
			return call_callable(Callable{ d->inner }, std::move(p_args), p_err);
		case CallableData::Kind::CUSTOM: {
			SlotArguments packed(p_args);
			const std::vector<const void *> &ptrs = packed.pointers;
			VariantSlot ret;
			GDExtensionCallError e{ GDEXTENSION_CALL_OK, 0, 0 };
			auto keep = p_c.data; // the call may drop the last other reference
			d->custom.call_func(
					d->custom.callable_userdata, ptrs.data(), static_cast<GDExtensionInt>(p_args.size()), &ret, &e);
			p_err = call_error_of(e);
			return slot_to_value(&ret);
		}
		case CallableData::Kind::METHOD: {
			// A method callable holds an id, not a pointer, so a freed target yields
			// INSTANCE_IS_NULL.
			Object *o = get(d->object);
			if (!o) {
				p_err = { GDEXTENSION_CALL_ERROR_INSTANCE_IS_NULL, 0, 0 };
				return Value();
			}
			return call_method(o, d->method, std::move(p_args), p_err);
		}
	}
	return Value();
}

// Messages for signal and deferred-call errors, with the argument index shown 1-based.
static std::string call_error_text(const CallError &p_e) {
	switch (p_e.error) {
		case GDEXTENSION_CALL_ERROR_INVALID_METHOD:
			return "Method not found";
		case GDEXTENSION_CALL_ERROR_INVALID_ARGUMENT:
			return "Cannot convert argument " + std::to_string(p_e.argument + 1) + " to " +
					variant_type_name(VariantType(p_e.expected));
		case GDEXTENSION_CALL_ERROR_TOO_MANY_ARGUMENTS:
			return "Method expected " + std::to_string(p_e.expected) + " argument(s), but called with more";
		case GDEXTENSION_CALL_ERROR_TOO_FEW_ARGUMENTS:
			return "Method expected " + std::to_string(p_e.expected) + " argument(s), but called with fewer";
		case GDEXTENSION_CALL_ERROR_INSTANCE_IS_NULL:
			return "Instance is null";
		case GDEXTENSION_CALL_ERROR_METHOD_NOT_CONST:
			return "Method not const";
		default:
			return "call error " + std::to_string(p_e.error);
	}
}

// --- signals and messages --------------------------------------------------------------

bool EngineImpl::has_signal(Object *p_o, std::string_view p_signal) const {
	// A signal exists when an extension class in the chain declares it, the engine API declares it
	// for the engine class, or it was added as a user signal.
	for (const ExtensionClass *c = p_o->ext; c; c = ext_class(c->parent)) {
		if (c->find_signal(p_signal)) {
			return true;
		}
	}
	if (api_signal(p_o->engine_class, p_signal)) {
		return true;
	}
	return std::find(p_o->user_signals.begin(), p_o->user_signals.end(), p_signal) != p_o->user_signals.end();
}

// Returns 0 or 31. Connecting the same callable twice fails unless CONNECT_REFERENCE_COUNTED is
// passed, which instead bumps that connection's count; the stored flags stay those of the first
// connect.
int EngineImpl::connect(Object *p_o, const std::string &p_signal, const Callable &p_c, uint32_t p_flags) {
	if (p_c.is_null()) {
		engine_error("In Object of type \"" + p_o->class_name() + "\": Cannot connect to \"" + p_signal +
				"\": the provided callable is null.");
		return 31; // ERR_INVALID_PARAMETER
	}
	if (!has_signal(p_o, p_signal)) {
		engine_error("In Object of type \"" + p_o->class_name() + "\": Attempt to connect nonexistent signal \"" +
				p_signal + "\" to callable \"" + callable_text(p_c) + "\".");
		return 31;
	}
	auto &list = p_o->connections[p_signal];
	for (Connection &k : list) {
		if (k.callable == p_c) {
			if (p_flags & CONNECT_REFERENCE_COUNTED) {
				++k.refcount;
				return 0;
			}
			engine_error("Signal \"" + p_signal + "\" is already connected to given callable \"" + callable_text(p_c) +
					"\" in that object.");
			return 31;
		}
	}
	list.push_back(Connection{ p_c, p_flags, 1 });
	return 0;
}

void EngineImpl::disconnect(Object *p_o, const std::string &p_signal, const Callable &p_c) {
	auto &list = p_o->connections[p_signal];
	for (auto it = list.begin(); it != list.end(); ++it) {
		if (it->callable == p_c) {
			// A reference-counted connection made twice needs two disconnects before it is
			// removed.
			if ((it->flags & CONNECT_REFERENCE_COUNTED) && --it->refcount > 0) {
				return;
			}
			list.erase(it);
			return;
		}
	}
	engine_error("Attempt to disconnect a nonexistent connection from \"" + p_o->class_name() + "\". Signal: \"" +
			p_signal + "\", callable: \"" + callable_text(p_c) + "\".");
}

bool EngineImpl::is_connected(Object *p_o, const std::string &p_signal, const Callable &p_c) const {
	auto it = p_o->connections.find(p_signal);
	if (it == p_o->connections.end()) {
		return false;
	}
	return std::any_of(
			it->second.begin(), it->second.end(), [&](const Connection &p_k) { return p_k.callable == p_c; });
}

// Records the emission, then calls each connection in order. One-shot connections are disconnected
// before their call, and deferred ones are queued instead. Errors other than INSTANCE_IS_NULL are
// reported and the loop continues; returns 0 or 2.
int EngineImpl::emit(Object *p_o, const std::string &p_signal, std::vector<Value> p_args) {
	if (!has_signal(p_o, p_signal)) {
		engine_error("Can't emit non-existing signal \"" + p_signal + "\".");
		return 2; // ERR_UNAVAILABLE
	}
	// The record keeps the frame and whether the emission happened during a message flush.
	emissions.push_back(SignalEmission{ p_o->id, p_signal, p_args, frame, flushing_messages });
	ObjectId id = p_o->id;
	std::vector<Connection> list = p_o->connections[p_signal]; // connections may change while we call
	for (const Connection &k : list) {
		// Stops when a handler has freed the emitter.
		if (!get(id)) {
			break;
		}
		if (k.flags & CONNECT_ONE_SHOT) {
			disconnect(p_o, p_signal, k.callable);
		}
		if (k.flags & CONNECT_DEFERRED) {
			push_message(k.callable, p_args);
			continue;
		}
		CallError err;
		call_callable(k.callable, p_args, err);
		if (!err.ok() && err.error != GDEXTENSION_CALL_ERROR_INSTANCE_IS_NULL) {
			engine_error("Error calling from signal \"" + p_signal + "\" to callable: \"" + callable_text(k.callable) +
					"\": " + call_error_text(err) + ".");
		}
	}
	return 0;
}

void EngineImpl::push_message(Callable p_c, std::vector<Value> p_args) {
	messages.push_back(Message{ std::move(p_c), std::move(p_args) });
}

void EngineImpl::flush_messages() {
	// Messages queued while flushing run in the same flush.
	size_t budget = 1000000;
	// A nested flush from inside a callable drains the same queue but leaves flushing_messages
	// set, and only the outermost call clears it.
	const bool outer = !flushing_messages;
	flushing_messages = true;
	// The budget caps calls per flush at one million, so a callable that keeps requeueing itself
	// eventually stops.
	while (!messages.empty() && budget-- > 0) {
		Message m = std::move(messages.front());
		messages.pop_front();
		CallError err;
		call_callable(m.callable, m.args, err);
		if (!err.ok() && err.error != GDEXTENSION_CALL_ERROR_INSTANCE_IS_NULL) {
			engine_error("Error calling deferred method: \"" + callable_text(m.callable) +
					"\": " + call_error_text(err) + ".");
		}
	}
	if (outer) {
		flushing_messages = false;
	}
}

} // namespace standin
