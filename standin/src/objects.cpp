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

std::string callable_text(const Callable &c) {
	return Value(c).to_string();
}

// Storage for one argument or return value of a pointer call.
struct PtrValue {
	TypeRef type;
	alignas(8) unsigned char data[64] = {};
	bool live = false;

	void set(const TypeRef &t, const Value &v) {
		type = t;
		live = true;
		if (t.is_variant)
			value_to_slot(v, data);
		else
			value_to_type(v, t.vt, data);
	}
	void init_default(const TypeRef &t) {
		type = t;
		live = !t.is_void;
		if (t.is_void)
			return;
		if (t.is_variant)
			slot_init_nil(data);
		else
			type_init_default(t.vt, data);
	}
	Value get() const {
		if (!live)
			return Value();
		return type.is_variant ? slot_to_value(data) : type_to_value(type.vt, data);
	}
	~PtrValue() {
		if (!live)
			return;
		if (type.is_variant)
			slot_destroy(data);
		else if (type.vt != VariantType::Object)
			type_destroy(type.vt, data);
	}
};

// The error code is read as the 32-bit integer it is: extensions report codes outside
// GDExtensionCallErrorType (such as 1337), which the enum type cannot hold.
CallError call_error_of(const GDExtensionCallError &e) {
	static_assert(sizeof(e.error) == sizeof(int32_t));
	int32_t code;
	std::memcpy(&code, &e.error, sizeof code);
	return CallError{ code, e.argument, e.expected };
}

TypeRef type_of_property(const PropertyInfo &p) {
	TypeRef t;
	t.vt = p.type;
	t.is_variant = p.type == VariantType::Nil;
	t.is_object = p.type == VariantType::Object;
	return t;
}

} // namespace

// --- creation and release --------------------------------------------------------------

Object *EngineImpl::new_object(std::string_view engine_class) {
	auto o = std::make_unique<Object>();
	o->id = next_id++;
	o->engine_class = std::string(engine_class);
	o->name = o->engine_class;
	Object *raw = o.get();
	live.insert(raw);
	objects.emplace(raw->id, std::move(o));
	if (inherits(engine_class, "CanvasItem"))
		raw->canvas_item = new_canvas_item(raw->id);
	return raw;
}

Object *EngineImpl::construct(std::string_view cls) {
	if (const ExtensionClass *c = ext_class(cls)) {
		if (c->info.is_abstract || c->info.is_virtual || !c->info.create_instance_func) {
			engine_error("Class \"" + c->name + "\" can't be instantiated");
			return nullptr;
		}
		// The extension sends NOTIFICATION_POSTINITIALIZE itself when asked to.
		Object *o = live_object(c->info.create_instance_func(c->info.class_userdata, true));
		if (!o)
			engine_error("create_instance of \"" + c->name + "\" returned no object");
		return o;
	}
	const ApiClass *c = api_class(cls);
	if (!c || !c->instantiable) {
		engine_error("Class \"" + std::string(cls) + "\" can't be instantiated");
		return nullptr;
	}
	Object *o = new_object(cls);
	notify(o, NOTIFICATION_POSTINITIALIZE);
	return o;
}

Object *EngineImpl::get(ObjectId id) const {
	auto it = objects.find(id);
	return it == objects.end() ? nullptr : it->second.get();
}

Object *EngineImpl::singleton(std::string_view name) {
	auto it = singletons.find(name);
	if (it != singletons.end())
		return it->second;
	if (name == "EditorInterface" && !cfg.editor)
		return nullptr;
	for (const ApiSingleton &s : api_singletons())
		if (name == s.name) {
			Object *o = new_object(s.type);
			singletons.emplace(std::string(name), o);
			return o;
		}
	return nullptr;
}

void EngineImpl::destroy(Object *o) {
	if (!o || o->freeing)
		return;
	o->freeing = true;
	ObjectId id = o->id;
	notify(o, NOTIFICATION_PREDELETE, true);
	if (!get(id))
		return;
	if (o->parent)
		remove_child(o->parent, o);
	while (!o->children.empty())
		destroy(o->children.back());
	if (focus_owner == o)
		focus_owner = nullptr;
	if (o->canvas_item) {
		auto it = canvas_items.find(o->canvas_item);
		if (it != canvas_items.end())
			it->second.freed = true;
	}
	if (o->ext && o->ext->info.free_instance_func && o->instance)
		o->ext->info.free_instance_func(o->ext->info.class_userdata, o->instance);
	o->instance = nullptr;
	auto bindings = std::move(o->bindings);
	for (auto &[token, b] : bindings)
		if (b.callbacks.free_callback)
			b.callbacks.free_callback(token, o, b.binding);
	for (auto it = singletons.begin(); it != singletons.end();)
		it = it->second == o ? singletons.erase(it) : std::next(it);
	if (editor_settings_obj == o)
		editor_settings_obj = nullptr;
	if (base_control == o)
		base_control = nullptr;
	if (editor_node == o)
		editor_node = nullptr;
	if (root == o)
		root = nullptr;
	live.erase(o);
	objects.erase(id);
}

// --- notifications and virtuals --------------------------------------------------------

void EngineImpl::notify(Object *o, int what, bool reversed) {
	if (!o || !o->ext || !o->instance)
		return;
	// Extension classes up to the engine base; non-reversed goes from the base down.
	std::vector<const ExtensionClass *> chain;
	for (const ExtensionClass *c = o->ext; c; c = ext_class(c->parent))
		chain.push_back(c);
	if (!reversed)
		std::reverse(chain.begin(), chain.end());
	ObjectId id = o->id;
	for (const ExtensionClass *c : chain) {
		if (!get(id) || !o->instance)
			return;
		if (c->info.notification_func)
			c->info.notification_func(o->instance, what, reversed);
	}
}

EngineImpl::VirtualEntry EngineImpl::find_virtual(const ExtensionClass *c, std::string_view name, uint32_t hash) {
	auto key = std::make_tuple(c, std::string(name), hash);
	auto it = virtual_cache.find(key);
	if (it != virtual_cache.end())
		return it->second;
	VirtualEntry e;
	for (const ExtensionClass *k = c; k && !e.found(); k = ext_class(k->parent)) {
		alignas(8) unsigned char sn[8];
		name_init(sn, name);
		if (k->info.get_virtual_call_data_func && k->info.call_virtual_with_data_func) {
			e.call_data = k->info.get_virtual_call_data_func(k->info.class_userdata, sn, hash);
		} else if (k->info.get_virtual_func) {
			e.fn = k->info.get_virtual_func(k->info.class_userdata, sn, hash);
		}
		if (e.found())
			e.cls = k;
	}
	virtual_cache[key] = e;
	return e;
}

bool EngineImpl::has_virtual_impl(Object *o, std::string_view name) {
	if (!o || !o->ext)
		return false;
	const ApiMethod *m = api_virtual(engine_base(o->ext->name), name);
	return m && find_virtual(o->ext, name, m->hash).found();
}

bool EngineImpl::call_virtual(Object *o, std::string_view name, std::vector<Value> args, Value *ret) {
	if (!o || !o->ext || !o->instance)
		return false;
	const ApiMethod *m = api_virtual(engine_base(o->ext->name), name);
	if (!m)
		return false;
	VirtualEntry e = find_virtual(o->ext, name, m->hash);
	if (!e.found())
		return false;
	Signature sig = api_signature(*m);
	std::vector<std::unique_ptr<PtrValue>> storage;
	std::vector<const void *> ptrs;
	for (size_t i = 0; i < sig.args.size(); ++i) {
		auto pv = std::make_unique<PtrValue>();
		Value v = i < args.size() ? args[i] : default_value(sig.args[i].vt);
		if (!sig.args[i].is_variant)
			if (auto c = convert(v, sig.args[i].vt))
				v = *c;
		pv->set(sig.args[i], v);
		ptrs.push_back(pv->data);
		storage.push_back(std::move(pv));
	}
	PtrValue r;
	r.init_default(sig.ret);
	if (e.call_data) {
		alignas(8) unsigned char sn[8];
		name_init(sn, name);
		e.cls->info.call_virtual_with_data_func(
				o->instance, sn, e.call_data, ptrs.data(), sig.ret.is_void ? nullptr : r.data);
	} else {
		e.fn(o->instance, ptrs.data(), sig.ret.is_void ? nullptr : r.data);
	}
	if (ret)
		*ret = r.get();
	return true;
}

// --- calls by name ---------------------------------------------------------------------

Value EngineImpl::call_extension_method(
		Object *o, const ExtensionMethod &m, const std::vector<Value> &args, CallError &err) {
	return call_extension_method(o, m, args, err, Value());
}

Value EngineImpl::call_extension_method(
		Object *o, const ExtensionMethod &m, const std::vector<Value> &args, CallError &err, const Value &initial) {
	SlotArguments packed(args);
	const std::vector<const void *> &ptrs = packed.pointers;
	VariantSlot ret;
	slot_destroy(&ret);
	value_to_slot(initial, &ret);
	GDExtensionCallError e{ GDEXTENSION_CALL_OK, 0, 0 };
	if (!m.call_func) {
		err.error = GDEXTENSION_CALL_ERROR_INVALID_METHOD;
		return Value();
	}
	m.call_func(m.userdata, o->instance, ptrs.data(), static_cast<GDExtensionInt>(args.size()), &ret, &e);
	err = call_error_of(e);
	return slot_to_value(&ret);
}

Value EngineImpl::ptrcall_extension_method(
		Object *o, const ExtensionMethod &m, const std::vector<Value> &args, bool &ok) {
	ok = false;
	if (!m.ptrcall_func || args.size() != m.arguments.size())
		return Value();
	std::vector<std::unique_ptr<PtrValue>> storage;
	std::vector<const void *> ptrs;
	for (size_t i = 0; i < args.size(); ++i) {
		TypeRef t = type_of_property(m.arguments[i]);
		Value v = args[i];
		if (!t.is_variant) {
			auto c = convert(v, t.vt);
			if (!c)
				return Value();
			v = *c;
		}
		auto pv = std::make_unique<PtrValue>();
		pv->set(t, v);
		ptrs.push_back(pv->data);
		storage.push_back(std::move(pv));
	}
	PtrValue r;
	TypeRef rt_type = m.has_return ? type_of_property(m.return_info) : TypeRef{};
	if (!m.has_return)
		rt_type.is_void = true;
	r.init_default(rt_type);
	m.ptrcall_func(m.userdata, o->instance, ptrs.data(), m.has_return ? r.data : nullptr);
	ok = true;
	return r.get();
}

Value EngineImpl::call_engine_method(Object *o, const MethodBind &mb, std::vector<Value> args, CallError &err) {
	const Signature &sig = mb.sig;
	size_t declared = sig.args.size();
	size_t required = 0;
	for (size_t i = 0; i < declared; ++i)
		if (!sig.defaults[i])
			required = i + 1;
	if (args.size() < required) {
		err = { GDEXTENSION_CALL_ERROR_TOO_FEW_ARGUMENTS, 0, static_cast<int32_t>(required) };
		return Value();
	}
	if (args.size() > declared && !sig.is_vararg) {
		err = { GDEXTENSION_CALL_ERROR_TOO_MANY_ARGUMENTS, 0, static_cast<int32_t>(declared) };
		return Value();
	}
	for (size_t i = args.size(); i < declared; ++i)
		args.push_back(parse_default(*sig.defaults[i], sig.args[i]));
	for (size_t i = 0; i < declared; ++i) {
		const TypeRef &t = sig.args[i];
		if (t.is_variant || args[i].type() == t.vt)
			continue;
		if (!can_convert_strict(args[i].type(), t.vt)) {
			err = { GDEXTENSION_CALL_ERROR_INVALID_ARGUMENT, static_cast<int32_t>(i), static_cast<int32_t>(t.vt) };
			return Value();
		}
		args[i] = *convert(args[i], t.vt);
	}
	if (!mb.fn) {
		engine_error("standin: " + mb.cls + "::" + mb.name + " is not modelled by the stand-in engine");
		return sig.ret.is_void || sig.ret.is_variant ? Value() : default_value(sig.ret.vt);
	}
	EngineCall call{ *this, o, args, {} };
	Value r = mb.fn(call);
	err = call.error;
	return r;
}

Value EngineImpl::call_method(Object *o, std::string_view method, std::vector<Value> args, CallError &err) {
	for (const ExtensionClass *c = o->ext; c; c = ext_class(c->parent))
		if (const ExtensionMethod *m = c->find_method(method))
			return call_extension_method(o, *m, args, err);
	if (const MethodBind *mb = find_engine_method(o->engine_class, method))
		return call_engine_method(o, *mb, std::move(args), err);
	err = { GDEXTENSION_CALL_ERROR_INVALID_METHOD, 0, 0 };
	return Value();
}

Value EngineImpl::call_callable(const Callable &c, std::vector<Value> args, CallError &err) {
	const CallableData *d = c.data.get();
	if (!d) {
		err = { GDEXTENSION_CALL_ERROR_INSTANCE_IS_NULL, 0, 0 };
		return Value();
	}
	switch (d->kind) {
		case CallableData::Kind::Bound:
			args.insert(args.end(), d->binds.begin(), d->binds.end());
			return call_callable(Callable{ d->inner }, std::move(args), err);
		case CallableData::Kind::Custom: {
			SlotArguments packed(args);
			const std::vector<const void *> &ptrs = packed.pointers;
			VariantSlot ret;
			GDExtensionCallError e{ GDEXTENSION_CALL_OK, 0, 0 };
			auto keep = c.data; // the call may drop the last other reference
			d->custom.call_func(
					d->custom.callable_userdata, ptrs.data(), static_cast<GDExtensionInt>(args.size()), &ret, &e);
			err = call_error_of(e);
			return slot_to_value(&ret);
		}
		case CallableData::Kind::Method: {
			Object *o = get(d->object);
			if (!o) {
				err = { GDEXTENSION_CALL_ERROR_INSTANCE_IS_NULL, 0, 0 };
				return Value();
			}
			return call_method(o, d->method, std::move(args), err);
		}
	}
	return Value();
}

static std::string call_error_text(const CallError &e) {
	switch (e.error) {
		case GDEXTENSION_CALL_ERROR_INVALID_METHOD:
			return "Method not found";
		case GDEXTENSION_CALL_ERROR_INVALID_ARGUMENT:
			return "Cannot convert argument " + std::to_string(e.argument + 1) + " to " +
					variant_type_name(VariantType(e.expected));
		case GDEXTENSION_CALL_ERROR_TOO_MANY_ARGUMENTS:
			return "Method expected " + std::to_string(e.expected) + " argument(s), but called with more";
		case GDEXTENSION_CALL_ERROR_TOO_FEW_ARGUMENTS:
			return "Method expected " + std::to_string(e.expected) + " argument(s), but called with fewer";
		case GDEXTENSION_CALL_ERROR_INSTANCE_IS_NULL:
			return "Instance is null";
		case GDEXTENSION_CALL_ERROR_METHOD_NOT_CONST:
			return "Method not const";
		default:
			return "call error " + std::to_string(e.error);
	}
}

// --- signals and messages --------------------------------------------------------------

bool EngineImpl::has_signal(Object *o, std::string_view signal) const {
	for (const ExtensionClass *c = o->ext; c; c = ext_class(c->parent))
		if (c->find_signal(signal))
			return true;
	if (api_signal(o->engine_class, signal))
		return true;
	return std::find(o->user_signals.begin(), o->user_signals.end(), signal) != o->user_signals.end();
}

int EngineImpl::connect(Object *o, const std::string &signal, const Callable &c, uint32_t flags) {
	if (c.is_null()) {
		engine_error("In Object of type \"" + o->class_name() + "\": Cannot connect to \"" + signal +
				"\": the provided callable is null.");
		return 31; // ERR_INVALID_PARAMETER
	}
	if (!has_signal(o, signal)) {
		engine_error("In Object of type \"" + o->class_name() + "\": Attempt to connect nonexistent signal \"" +
				signal + "\" to callable \"" + callable_text(c) + "\".");
		return 31;
	}
	auto &list = o->connections[signal];
	for (Connection &k : list)
		if (k.callable == c) {
			if (flags & CONNECT_REFERENCE_COUNTED) {
				++k.refcount;
				return 0;
			}
			engine_error("Signal \"" + signal + "\" is already connected to given callable \"" + callable_text(c) +
					"\" in that object.");
			return 31;
		}
	list.push_back(Connection{ c, flags, 1 });
	return 0;
}

void EngineImpl::disconnect(Object *o, const std::string &signal, const Callable &c) {
	auto &list = o->connections[signal];
	for (auto it = list.begin(); it != list.end(); ++it)
		if (it->callable == c) {
			if ((it->flags & CONNECT_REFERENCE_COUNTED) && --it->refcount > 0)
				return;
			list.erase(it);
			return;
		}
	engine_error("Attempt to disconnect a nonexistent connection from \"" + o->class_name() + "\". Signal: \"" +
			signal + "\", callable: \"" + callable_text(c) + "\".");
}

bool EngineImpl::is_connected(Object *o, const std::string &signal, const Callable &c) const {
	auto it = o->connections.find(signal);
	if (it == o->connections.end())
		return false;
	return std::any_of(it->second.begin(), it->second.end(), [&](const Connection &k) { return k.callable == c; });
}

int EngineImpl::emit(Object *o, const std::string &signal, std::vector<Value> args) {
	if (!has_signal(o, signal)) {
		engine_error("Can't emit non-existing signal \"" + signal + "\".");
		return 2; // ERR_UNAVAILABLE
	}
	emissions.push_back(SignalEmission{ o->id, signal, args, frame });
	ObjectId id = o->id;
	std::vector<Connection> list = o->connections[signal]; // connections may change while we call
	for (const Connection &k : list) {
		if (!get(id))
			break;
		if (k.flags & CONNECT_ONE_SHOT)
			disconnect(o, signal, k.callable);
		if (k.flags & CONNECT_DEFERRED) {
			push_message(k.callable, args);
			continue;
		}
		CallError err;
		call_callable(k.callable, args, err);
		if (!err.ok() && err.error != GDEXTENSION_CALL_ERROR_INSTANCE_IS_NULL)
			engine_error("Error calling from signal \"" + signal + "\" to callable: \"" + callable_text(k.callable) +
					"\": " + call_error_text(err) + ".");
	}
	return 0;
}

void EngineImpl::push_message(Callable c, std::vector<Value> args) {
	messages.push_back(Message{ std::move(c), std::move(args) });
}

void EngineImpl::flush_messages() {
	// Messages queued while flushing run in the same flush.
	size_t budget = 1000000;
	while (!messages.empty() && budget-- > 0) {
		Message m = std::move(messages.front());
		messages.pop_front();
		CallError err;
		call_callable(m.callable, m.args, err);
		if (!err.ok() && err.error != GDEXTENSION_CALL_ERROR_INSTANCE_IS_NULL)
			engine_error("Error calling deferred method: \"" + callable_text(m.callable) +
					"\": " + call_error_text(err) + ".");
	}
}

} // namespace standin
