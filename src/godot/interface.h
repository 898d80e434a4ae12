// The table of engine interface functions the add-on uses, looked up once through the
// engine's get_proc_address, plus the facts the binding layer records while it sets up
// (library handle, main thread, editor mode).
#pragma once

#include <string>
#include <thread>

#include "gdextension_interface.h"

namespace godot {

// X(field, interface name, function pointer type)
#define CORVANE_INTERFACE_FUNCTIONS(X)                                                                                 \
	X(print_error, "print_error", GDExtensionInterfacePrintError)                                                      \
	X(print_warning, "print_warning", GDExtensionInterfacePrintWarning)                                                \
	X(variant_new_copy, "variant_new_copy", GDExtensionInterfaceVariantNewCopy)                                        \
	X(variant_new_nil, "variant_new_nil", GDExtensionInterfaceVariantNewNil)                                           \
	X(variant_destroy, "variant_destroy", GDExtensionInterfaceVariantDestroy)                                          \
	X(variant_get_type, "variant_get_type", GDExtensionInterfaceVariantGetType)                                        \
	X(variant_can_convert_strict, "variant_can_convert_strict", GDExtensionInterfaceVariantCanConvertStrict)           \
	X(variant_construct, "variant_construct", GDExtensionInterfaceVariantConstruct)                                    \
	X(variant_stringify, "variant_stringify", GDExtensionInterfaceVariantStringify)                                    \
	X(get_variant_from_type_constructor, "get_variant_from_type_constructor",                                          \
			GDExtensionInterfaceGetVariantFromTypeConstructor)                                                         \
	X(get_variant_to_type_constructor, "get_variant_to_type_constructor",                                              \
			GDExtensionInterfaceGetVariantToTypeConstructor)                                                           \
	X(variant_get_ptr_constructor, "variant_get_ptr_constructor", GDExtensionInterfaceVariantGetPtrConstructor)        \
	X(variant_get_ptr_destructor, "variant_get_ptr_destructor", GDExtensionInterfaceVariantGetPtrDestructor)           \
	X(string_new_with_utf8_chars_and_len2, "string_new_with_utf8_chars_and_len2",                                      \
			GDExtensionInterfaceStringNewWithUtf8CharsAndLen2)                                                         \
	X(string_to_utf8_chars, "string_to_utf8_chars", GDExtensionInterfaceStringToUtf8Chars)                             \
	X(string_name_new_with_utf8_chars_and_len, "string_name_new_with_utf8_chars_and_len",                              \
			GDExtensionInterfaceStringNameNewWithUtf8CharsAndLen)                                                      \
	X(variant_get_ptr_builtin_method, "variant_get_ptr_builtin_method",                                                \
			GDExtensionInterfaceVariantGetPtrBuiltinMethod)                                                            \
	X(array_operator_index_const, "array_operator_index_const", GDExtensionInterfaceArrayOperatorIndexConst)           \
	X(dictionary_operator_index_const, "dictionary_operator_index_const",                                              \
			GDExtensionInterfaceDictionaryOperatorIndexConst)                                                          \
	X(packed_byte_array_operator_index, "packed_byte_array_operator_index",                                            \
			GDExtensionInterfacePackedByteArrayOperatorIndex)                                                          \
	X(packed_string_array_operator_index_const, "packed_string_array_operator_index_const",                            \
			GDExtensionInterfacePackedStringArrayOperatorIndexConst)                                                   \
	X(packed_vector2_array_operator_index, "packed_vector2_array_operator_index",                                      \
			GDExtensionInterfacePackedVector2ArrayOperatorIndex)                                                       \
	X(packed_color_array_operator_index, "packed_color_array_operator_index",                                          \
			GDExtensionInterfacePackedColorArrayOperatorIndex)                                                         \
	X(object_method_bind_call, "object_method_bind_call", GDExtensionInterfaceObjectMethodBindCall)                    \
	X(object_method_bind_ptrcall, "object_method_bind_ptrcall", GDExtensionInterfaceObjectMethodBindPtrcall)           \
	X(object_destroy, "object_destroy", GDExtensionInterfaceObjectDestroy)                                             \
	X(global_get_singleton, "global_get_singleton", GDExtensionInterfaceGlobalGetSingleton)                            \
	X(object_set_instance_binding, "object_set_instance_binding", GDExtensionInterfaceObjectSetInstanceBinding)        \
	X(object_set_instance, "object_set_instance", GDExtensionInterfaceObjectSetInstance)                               \
	X(object_get_class_name, "object_get_class_name", GDExtensionInterfaceObjectGetClassName)                          \
	X(object_cast_to, "object_cast_to", GDExtensionInterfaceObjectCastTo)                                              \
	X(object_get_instance_from_id, "object_get_instance_from_id", GDExtensionInterfaceObjectGetInstanceFromId)         \
	X(object_get_instance_id, "object_get_instance_id", GDExtensionInterfaceObjectGetInstanceId)                       \
	X(object_get_instance_binding, "object_get_instance_binding", GDExtensionInterfaceObjectGetInstanceBinding)        \
	X(ref_set_object, "ref_set_object", GDExtensionInterfaceRefSetObject)                                              \
	X(variant_get_object_instance_id, "variant_get_object_instance_id",                                                \
			GDExtensionInterfaceVariantGetObjectInstanceId)                                                            \
	X(classdb_construct_object3, "classdb_construct_object3", GDExtensionInterfaceClassdbConstructObject3)             \
	X(classdb_get_method_bind, "classdb_get_method_bind", GDExtensionInterfaceClassdbGetMethodBind)                    \
	X(classdb_get_class_tag, "classdb_get_class_tag", GDExtensionInterfaceClassdbGetClassTag)                          \
	X(classdb_register_extension_class6, "classdb_register_extension_class6",                                          \
			GDExtensionInterfaceClassdbRegisterExtensionClass6)                                                        \
	X(classdb_register_extension_class_method, "classdb_register_extension_class_method",                              \
			GDExtensionInterfaceClassdbRegisterExtensionClassMethod)                                                   \
	X(classdb_register_extension_class_property, "classdb_register_extension_class_property",                          \
			GDExtensionInterfaceClassdbRegisterExtensionClassProperty)                                                 \
	X(classdb_register_extension_class_signal, "classdb_register_extension_class_signal",                              \
			GDExtensionInterfaceClassdbRegisterExtensionClassSignal)                                                   \
	X(classdb_unregister_extension_class, "classdb_unregister_extension_class",                                        \
			GDExtensionInterfaceClassdbUnregisterExtensionClass)                                                       \
	X(editor_add_plugin, "editor_add_plugin", GDExtensionInterfaceEditorAddPlugin)                                     \
	X(editor_remove_plugin, "editor_remove_plugin", GDExtensionInterfaceEditorRemovePlugin)                            \
	X(register_main_loop_callbacks, "register_main_loop_callbacks", GDExtensionInterfaceRegisterMainLoopCallbacks)

// Holds one function-pointer field per entry of CORVANE_INTERFACE_FUNCTIONS, each null until
// initialize_binding fills it. Adding an entry to the list adds both the field and its lookup, and
// if the engine lacks that function, setup fails with its name listed. A default-constructed
// Interface is the all-null table that a failed setup and shutdown_binding restore. Code that may
// run outside the set-up window, such as logging, therefore checks binding_ready and the field
// before calling through it.
struct Interface {
#define CORVANE_INTERFACE_FIELD(field, name, type) type field = nullptr;
	CORVANE_INTERFACE_FUNCTIONS(CORVANE_INTERFACE_FIELD)
#undef CORVANE_INTERFACE_FIELD
};

// The interface table; valid between a successful `initialize_binding` and `shutdown_binding`.
const Interface &gdi();

// The library handle the engine passed to initialize_binding. It is null before a successful setup
// and after shutdown_binding, because it is stored only once every lookup and loader has
// succeeded.
GDExtensionClassLibraryPtr library();

// Why the binding layer could not set itself up; empty on success.
struct BindingSetupError {
	// Written only by a failed setup. A successful initialize_binding leaves the record untouched,
	// so a reused record keeps an earlier message unless the caller clears it.
	std::string message;
};

// The oldest engine whose extension interface this library speaks.
inline constexpr unsigned MIN_ENGINE_MAJOR = 4;
inline constexpr unsigned MIN_ENGINE_MINOR = 7;

// Looks up every interface function, checks the engine's version and records the calling
// thread as the main thread. On failure prints the cause (when the engine can print) and
// returns it.
bool initialize_binding(GDExtensionInterfaceGetProcAddress p_get_proc_address, GDExtensionClassLibraryPtr p_library,
		BindingSetupError *r_error);
// Releases the engine methods only when setup had succeeded, then clears the table, the library
// handle, the ready flag and the editor mode. It leaves the recorded main thread id as it was, and
// it is harmless to call more than once.
void shutdown_binding();
// True from the end of a successful initialize_binding until shutdown_binding. The log functions
// test it to choose between the engine's output and standard error.
bool binding_ready();

// Replaces the thread id that initialize_binding recorded, and check_main_thread judges every
// later call against the new id.
void set_main_thread(std::thread::id p_id);
// Compares the calling thread with the recorded id. Before any id has been recorded, the stored id
// names no thread, so the result is false on every thread, including the one that later runs
// setup.
bool on_main_thread();
// Aborts with a message when called off the main thread: engine objects are touched only there.
void check_main_thread(const char *p_function);

// Whether the engine runs as the editor; noted at the Core step.
void set_editor_mode(bool p_editor);
// False until set_editor_mode(true) is called, and false again after shutdown_binding.
// initialize_binding neither sets nor clears it, so the Core-step call must come after setup.
bool editor_mode();

} // namespace godot
