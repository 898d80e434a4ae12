// What the engine's class database knows of Terminal: properties with their accessors,
// methods, signals, virtual methods and the notification handler.
#include <string>

#include "classes.h"
#include "terminal/terminal.h"

namespace corvane {

namespace {

using godot::ArgInfo;
using godot::CallOutcome;
using godot::ClassDef;
using godot::Instance;
using godot::MethodDef;
using godot::PROPERTY_HINT_ENUM;
using godot::PropertyDef;
using godot::Value;

// Setters and on_editor_settings_changed use the normal flags; the getters and is_exited are also
// marked const.
constexpr uint32_t FLAGS_NORMAL = GDEXTENSION_METHOD_FLAG_NORMAL;
constexpr uint32_t FLAGS_CONST = GDEXTENSION_METHOD_FLAG_NORMAL | GDEXTENSION_METHOD_FLAG_CONST;

// Every instance these callbacks receive was made by `construct` below as a Terminal, so the
// downcast holds.
Terminal &self(Instance &p_instance) {
	return static_cast<Terminal &>(p_instance);
}

// The engine-side value of a field, and back.
Value to_value(int32_t p_v) {
	// Integers cross to the engine as int64_t, and both int32_t and uint32_t fields widen into it
	// without loss.
	return static_cast<int64_t>(p_v);
}
Value to_value(uint32_t p_v) {
	return static_cast<int64_t>(p_v);
}
Value to_value(bool p_v) {
	return p_v;
}
Value to_value(const godot::String &p_v) {
	return p_v;
}

// Narrows the engine's int64_t back to the field's width; std::get throws if the value holds
// another alternative.
void from_value(const Value &p_v, int32_t *p_field) {
	*p_field = static_cast<int32_t>(std::get<int64_t>(p_v));
}
void from_value(const Value &p_v, uint32_t *p_field) {
	*p_field = static_cast<uint32_t>(std::get<int64_t>(p_v));
}
void from_value(const Value &p_v, bool *p_field) {
	*p_field = std::get<bool>(p_v);
}
void from_value(const Value &p_v, godot::String *p_field) {
	*p_field = std::get<godot::String>(p_v);
}

// bool and String map to their own variant types, and every other field type, here the two integer
// types, maps to INT.
template <typename T>
constexpr GDExtensionVariantType variant_type_of() {
	if constexpr (std::is_same_v<T, bool>) {
		return GDEXTENSION_VARIANT_TYPE_BOOL;
	} else if constexpr (std::is_same_v<T, godot::String>) {
		return GDEXTENSION_VARIANT_TYPE_STRING;
	} else {
		return GDEXTENSION_VARIANT_TYPE_INT;
	}
}

// Marks int32_t and uint32_t fields with their width; bool and String fields carry no metadata.
template <typename T>
constexpr GDExtensionClassMethodArgumentMetadata metadata_of() {
	if constexpr (std::is_same_v<T, int32_t>) {
		return GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_INT32;
	} else if constexpr (std::is_same_v<T, uint32_t>) {
		return GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_UINT32;
	} else {
		return GDEXTENSION_METHOD_ARGUMENT_METADATA_NONE;
	}
}

// A plain property: the getter reads the field, the setter stores its converted argument.
template <auto FIELD>
PropertyDef plain_property(const char *p_name, const char *p_getter, const char *p_setter, uint32_t p_hint = 0,
		const char *p_hint_string = "") {
	using T = std::remove_cvref_t<decltype(std::declval<Terminal>().*FIELD)>;
	// Only the property's own info carries the hint. The setter's argument shares its type and
	// name without the hint, and the getter's return is the same info with an empty name.
	const ArgInfo info{ variant_type_of<T>(), metadata_of<T>(), p_name, p_hint, p_hint_string };
	ArgInfo value{ variant_type_of<T>(), metadata_of<T>(), p_name };
	ArgInfo result = value;
	result.name = "";
	return PropertyDef{
		info,
		MethodDef{ p_getter, FLAGS_CONST, {}, result,
				[](Instance &p_instance, std::span<Value>) {
					// FIELD is a template pointer to member, so these lambdas capture nothing and
					// each instantiation gets its own pair of plain callbacks.
					return CallOutcome::ok(to_value(self(p_instance).*FIELD));
				} },
		MethodDef{ p_setter, FLAGS_NORMAL, { value }, std::nullopt,
				[](Instance &p_instance, std::span<Value> p_args) {
					// The converted argument is stored directly into the field, with no further
					// effect on a running State.
					from_value(p_args[0], &(self(p_instance).*FIELD));
					return CallOutcome::ok();
				} },
	};
}

ClassDef make_terminal_class() {
	ClassDef cls{};
	cls.name = Terminal::CLASS_NAME;
	cls.base = "Control";
	cls.level = godot::Level::SCENE;
	cls.exposed = true;
	cls.editor_plugin = false;
	cls.reference_counted = false;
	// Each engine object of this class gets its own Terminal, bound to the owner pointer.
	cls.construct = [](GDExtensionObjectPtr p_owner) -> Instance * { return new Terminal(p_owner); };
	// Every notification is routed to Terminal::notification, whatever its code.
	cls.notification = [](Instance &p_instance, int32_t p_what) { self(p_instance).notification(p_what); };

	// Besides the property accessors, scripts see is_exited and on_editor_settings_changed. The
	// latter must exist under that name, because `ready` connects settings_changed to it through a
	// Callable.
	cls.methods = {
		MethodDef{ "is_exited", FLAGS_CONST, {}, ArgInfo{ GDEXTENSION_VARIANT_TYPE_BOOL },
				[](Instance &p_instance, std::span<Value>) { return CallOutcome::ok(self(p_instance).is_exited()); } },
		MethodDef{ "on_editor_settings_changed", FLAGS_NORMAL, {}, std::nullopt,
				[](Instance &p_instance, std::span<Value>) {
					self(p_instance).on_editor_settings_changed();
					return CallOutcome::ok();
				} },
	};
	// Names and arguments match what `process` emits: a String title, no argument for bell, and an
	// int exit code.
	cls.signals = {
		{ "title_changed",
				{ ArgInfo{ GDEXTENSION_VARIANT_TYPE_STRING, GDEXTENSION_METHOD_ARGUMENT_METADATA_NONE, "title" } } },
		{ "bell", {} },
		{ "exited", { ArgInfo{ GDEXTENSION_VARIANT_TYPE_INT, GDEXTENSION_METHOD_ARGUMENT_METADATA_NONE, "code" } } },
	};
	// The setters only store. start_request reads these values at the next start, and
	// on_editor_settings_changed also rereads ligatures. color_scheme's enum hint shows index 0 as
	// Auto, matching the field's default of 0.
	cls.properties = {
		plain_property<&Terminal::font_size>("font_size", "get_font_size", "set_font_size"),
		plain_property<&Terminal::ligatures>("ligatures", "get_ligatures", "set_ligatures"),
		plain_property<&Terminal::scrollback>("scrollback", "get_scrollback", "set_scrollback"),
		plain_property<&Terminal::shell>("shell", "get_shell", "set_shell"),
		plain_property<&Terminal::working_directory>(
				"working_directory", "get_working_directory", "set_working_directory"),
		plain_property<&Terminal::login_shell>("login_shell", "get_login_shell", "set_login_shell"),
		plain_property<&Terminal::color_scheme>(
				"color_scheme", "get_color_scheme", "set_color_scheme", PROPERTY_HINT_ENUM, "Auto,Dark,Light"),
		plain_property<&Terminal::run_in_editor>("run_in_editor", "get_run_in_editor", "set_run_in_editor"),
	};
	// The engine calls these by name, and each trampoline forwards to the Terminal through
	// run_virtual.
	cls.virtuals = {
		{ "_draw", 3218959716,
				[](GDExtensionClassInstancePtr p_p, const GDExtensionConstTypePtr *, GDExtensionTypePtr) {
					godot::run_virtual<Terminal>(p_p, "draw", [](Terminal &p_t) { p_t.draw(); });
				} },
		{ "_ready", 3218959716,
				[](GDExtensionClassInstancePtr p_p, const GDExtensionConstTypePtr *, GDExtensionTypePtr) {
					godot::run_virtual<Terminal>(p_p, "ready", [](Terminal &p_t) { p_t.ready(); });
				} },
		{ "_process", 373806689,
				[](GDExtensionClassInstancePtr p_p, const GDExtensionConstTypePtr *p_args, GDExtensionTypePtr) {
					// `_process` receives its delta as a pointer to a double in the first argument
					// slot.
					const double delta = *static_cast<const double *>(p_args[0]);
					godot::run_virtual<Terminal>(p_p, "process", [delta](Terminal &p_t) { p_t.process(delta); });
				} },
		{ "_gui_input", 3754044979,
				[](GDExtensionClassInstancePtr p_p, const GDExtensionConstTypePtr *p_args, GDExtensionTypePtr) {
					// The event is passed on as the engine's raw argument pointer, and gui_input
					// unwraps it into an object.
					const GDExtensionConstTypePtr event = p_args[0];
					godot::run_virtual<Terminal>(p_p, "gui_input", [event](Terminal &p_t) { p_t.gui_input(event); });
				} },
	};
	return cls;
}

} // namespace

// Built once, on the first call, and then kept for the program's life; C++ initializes a
// function-local static only once, even when first calls run concurrently.
const ClassDef &terminal_class() {
	static const ClassDef CLS = make_terminal_class();
	return CLS;
}

} // namespace corvane
