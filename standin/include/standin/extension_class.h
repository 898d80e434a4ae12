// What the stand-in keeps of a class that an extension registered: the whole creation
// record, and every method, property and signal with the details the engine was given.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gdextension_interface.h"
#include "standin/value.h"

namespace standin {

struct PropertyInfo {
	VariantType type = VariantType::NIL;
	std::string name;
	std::string class_name;
	uint32_t hint = 0;
	std::string hint_string;
	uint32_t usage = 0;
};

struct ExtensionMethod {
	std::string name;
	uint32_t flags = 0; // GDExtensionClassMethodFlags
	bool has_return = false;
	PropertyInfo return_info;
	uint32_t return_metadata = 0; // GDExtensionClassMethodArgumentMetadata
	std::vector<PropertyInfo> arguments;
	std::vector<uint32_t> argument_metadata;
	std::vector<Value> default_arguments;
	// Entry points as registered.
	void *userdata = nullptr;
	GDExtensionClassMethodCall call_func = nullptr;
	GDExtensionClassMethodPtrCall ptrcall_func = nullptr;

	bool is_const() const { return flags & GDEXTENSION_METHOD_FLAG_CONST; }
	bool is_vararg() const { return flags & GDEXTENSION_METHOD_FLAG_VARARG; }
	bool is_static() const { return flags & GDEXTENSION_METHOD_FLAG_STATIC; }
};

struct ExtensionProperty {
	PropertyInfo info;
	std::string setter;
	std::string getter;
};

struct ExtensionSignal {
	std::string name;
	std::vector<PropertyInfo> arguments;
};

struct ExtensionClass {
	std::string name;
	std::string parent; // the engine (or extension) base class
	void *library = nullptr;
	GDExtensionClassCreationInfo6 info{}; // the creation record as given (icon_path not kept)
	std::string icon_path;
	std::vector<ExtensionMethod> methods; // in registration order
	std::vector<ExtensionProperty> properties; // in registration order
	std::vector<ExtensionSignal> signals; // in registration order
	std::vector<std::string> integer_constants; // "ENUM.NAME=value", if any were registered

	bool is_virtual() const { return info.is_virtual; }
	bool is_abstract() const { return info.is_abstract; }
	bool is_exposed() const { return info.is_exposed; }
	bool is_runtime() const { return info.is_runtime; }
	const ExtensionMethod *find_method(std::string_view p_n) const;
	const ExtensionProperty *find_property(std::string_view p_n) const;
	const ExtensionSignal *find_signal(std::string_view p_n) const;
};

} // namespace standin
