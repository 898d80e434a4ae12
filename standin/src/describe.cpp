#include "describe.h"

#include <string>

namespace standin {

namespace {

const char *hint_name(uint32_t p_hint) {
	static const char *const NAMES[] = { "NONE", "RANGE", "ENUM", "ENUM_SUGGESTION", "EXP_EASING", "LINK", "FLAGS",
		"LAYERS_2D_RENDER", "LAYERS_2D_PHYSICS", "LAYERS_2D_NAVIGATION", "LAYERS_3D_RENDER", "LAYERS_3D_PHYSICS",
		"LAYERS_3D_NAVIGATION", "FILE", "DIR", "GLOBAL_FILE", "GLOBAL_DIR", "RESOURCE_TYPE", "MULTILINE_TEXT",
		"EXPRESSION", "PLACEHOLDER_TEXT", "COLOR_NO_ALPHA" };
	return p_hint < std::size(NAMES) ? NAMES[p_hint] : "OTHER";
}

std::string type_text(const PropertyInfo &p_p) {
	std::string t = p_p.type == VariantType::NIL ? "Variant" : variant_type_name(p_p.type);
	if (!p_p.class_name.empty()) {
		t += "(" + p_p.class_name + ")";
	}
	return t;
}

std::string flags_text(uint32_t p_f) {
	std::string s;
	auto add = [&](uint32_t p_bit, const char *p_name) {
		if (p_f & p_bit) {
			s += (s.empty() ? "" : "|") + std::string(p_name);
		}
	};
	add(GDEXTENSION_METHOD_FLAG_NORMAL, "NORMAL");
	add(GDEXTENSION_METHOD_FLAG_EDITOR, "EDITOR");
	add(GDEXTENSION_METHOD_FLAG_CONST, "CONST");
	add(GDEXTENSION_METHOD_FLAG_VIRTUAL, "VIRTUAL");
	add(GDEXTENSION_METHOD_FLAG_VARARG, "VARARG");
	add(GDEXTENSION_METHOD_FLAG_STATIC, "STATIC");
	return s + " (" + std::to_string(p_f) + ")";
}

std::string quoted(const Value &p_v) {
	return p_v.is<std::string>() ? "\"" + p_v.as_string() + "\"" : p_v.to_string();
}

} // namespace

void describe_classes(Engine &p_engine, std::ostream &p_out) {
	for (const std::string &name : p_engine.extension_classes()) {
		const ExtensionClass *c = p_engine.find_class(name);
		if (!c) {
			continue;
		}
		p_out << "class " << c->name << " extends " << c->parent << "\n";
		p_out << "  flags: " << (c->is_exposed() ? "exposed" : "internal") << ", "
			  << (c->is_abstract() ? "abstract" : "instantiable") << (c->is_virtual() ? ", virtual" : "") << ", "
			  << (c->is_runtime() ? "runtime-only" : "tool") << "\n";
		ObjectId probe = c->is_abstract() || c->is_virtual() ? 0 : p_engine.instantiate(c->name);
		for (const ExtensionProperty &p : c->properties) {
			p_out << "  property " << p.info.name << ": " << type_text(p.info);
			if (probe && !p.getter.empty()) {
				CallError err;
				Value v = p_engine.call(probe, p.getter, {}, &err);
				p_out << " = " << (err.ok() ? quoted(v) : "<getter failed: " + std::to_string(err.error) + ">");
			}
			p_out << "  hint " << hint_name(p.info.hint) << " (" << p.info.hint << ") \"" << p.info.hint_string
				  << "\", usage " << p.info.usage << ", setter " << p.setter << ", getter " << p.getter << "\n";
		}
		if (probe) {
			p_engine.free(probe);
		}
		for (const ExtensionMethod &m : c->methods) {
			p_out << "  method " << m.name << "(";
			for (size_t i = 0; i < m.arguments.size(); ++i) {
				p_out << (i ? ", " : "") << m.arguments[i].name << ": " << type_text(m.arguments[i]);
				if (i < m.argument_metadata.size() && m.argument_metadata[i]) {
					p_out << " [meta " << m.argument_metadata[i] << "]";
				}
			}
			p_out << ")";
			if (m.has_return) {
				p_out << " -> " << type_text(m.return_info);
				if (m.return_metadata) {
					p_out << " [meta " << m.return_metadata << "]";
				}
			}
			p_out << "  flags " << flags_text(m.flags);
			if (!m.default_arguments.empty()) {
				p_out << ", " << m.default_arguments.size() << " default argument(s)";
			}
			p_out << "\n";
		}
		for (const ExtensionSignal &s : c->signals) {
			p_out << "  signal " << s.name << "(";
			for (size_t i = 0; i < s.arguments.size(); ++i) {
				p_out << (i ? ", " : "") << s.arguments[i].name << ": " << type_text(s.arguments[i]);
			}
			p_out << ")\n";
		}
	}
	auto plugins = p_engine.editor_plugins();
	for (const std::string &p : plugins) {
		p_out << "editor plugin " << p << "\n";
	}
}

} // namespace standin
