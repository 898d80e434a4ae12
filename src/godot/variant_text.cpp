#include "godot/variant_text.h"

#include "godot/interface.h"

namespace godot {

String variant_to_text(const Variant &p_value) {
	String text;
	gdi().variant_stringify(p_value.ptr(), text.ptr());
	return text;
}

} // namespace godot
