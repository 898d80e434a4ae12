#include "describe.h"

#include <string>

namespace standin {

namespace {

const char *hint_name(uint32_t hint) {
	static const char *const names[] = { "NONE", "RANGE", "ENUM", "ENUM_SUGGESTION", "EXP_EASING", "LINK", "FLAGS",
		"LAYERS_2D_RENDER", "LAYERS_2D_PHYSICS", "LAYERS_2D_NAVIGATION", "LAYERS_3D_RENDER", "LAYERS_3D_PHYSICS",
		"LAYERS_3D_NAVIGATION", "FILE", "DIR", "GLOBAL_FILE", "GLOBAL_DIR", "RESOURCE_TYPE", "MULTILINE_TEXT",
		"EXPRESSION", "PLACEHOLDER_TEXT", "COLOR_NO_ALPHA" };
	return hint < std::size(names) ? names[hint] : "OTHER";
}

std::string type_text(const PropertyInfo &p) {
	std::string t = p.type == VariantType::Nil ? "Variant" : variant_type_name(p.type);
	if (!p.class_name.empty())
		t += "(" + p.class_name + ")";
	return t;
}

std::string flags_text(uint32_t f) {
	std::string s;
	auto add = [&](uint32_t bit, const char *name) {
		if (f & bit)
			s += (s.empty() ? "" : "|") + std::string(name);
	};
	add(GDEXTENSION_METHOD_FLAG_NORMAL, "NORMAL");
	add(GDEXTENSION_METHOD_FLAG_EDITOR, "EDITOR");
	add(GDEXTENSION_METHOD_FLAG_CONST, "CONST");
	add(GDEXTENSION_METHOD_FLAG_VIRTUAL, "VIRTUAL");
	add(GDEXTENSION_METHOD_FLAG_VARARG, "VARARG");
	add(GDEXTENSION_METHOD_FLAG_STATIC, "STATIC");
	return s + " (" + std::to_string(f) + ")";
}

std::string quoted(const Value &v) {
	return v.is<std::string>() ? "\"" + v.as_string() + "\"" : v.to_string();
}

} // namespace

void describe_classes(Engine &engine, std::ostream &out) {
	for (const std::string &name : engine.extension_classes()) {
		const ExtensionClass *c = engine.find_class(name);
		if (!c)
			continue;
		out << "class " << c->name << " extends " << c->parent << "\n";
		out << "  flags: " << (c->is_exposed() ? "exposed" : "internal") << ", "
			<< (c->is_abstract() ? "abstract" : "instantiable") << (c->is_virtual() ? ", virtual" : "") << ", "
			<< (c->is_runtime() ? "runtime-only" : "tool") << "\n";
		ObjectId probe = c->is_abstract() || c->is_virtual() ? 0 : engine.instantiate(c->name);
		for (const ExtensionProperty &p : c->properties) {
			out << "  property " << p.info.name << ": " << type_text(p.info);
			if (probe && !p.getter.empty()) {
				CallError err;
				Value v = engine.call(probe, p.getter, {}, &err);
				out << " = " << (err.ok() ? quoted(v) : "<getter failed: " + std::to_string(err.error) + ">");
			}
			out << "  hint " << hint_name(p.info.hint) << " (" << p.info.hint << ") \"" << p.info.hint_string
				<< "\", usage " << p.info.usage << ", setter " << p.setter << ", getter " << p.getter << "\n";
		}
		if (probe)
			engine.free(probe);
		for (const ExtensionMethod &m : c->methods) {
			out << "  method " << m.name << "(";
			for (size_t i = 0; i < m.arguments.size(); ++i) {
				out << (i ? ", " : "") << m.arguments[i].name << ": " << type_text(m.arguments[i]);
				if (i < m.argument_metadata.size() && m.argument_metadata[i])
					out << " [meta " << m.argument_metadata[i] << "]";
			}
			out << ")";
			if (m.has_return) {
				out << " -> " << type_text(m.return_info);
				if (m.return_metadata)
					out << " [meta " << m.return_metadata << "]";
			}
			out << "  flags " << flags_text(m.flags);
			if (!m.default_arguments.empty())
				out << ", " << m.default_arguments.size() << " default argument(s)";
			out << "\n";
		}
		for (const ExtensionSignal &s : c->signals) {
			out << "  signal " << s.name << "(";
			for (size_t i = 0; i < s.arguments.size(); ++i)
				out << (i ? ", " : "") << s.arguments[i].name << ": " << type_text(s.arguments[i]);
			out << ")\n";
		}
	}
	auto plugins = engine.editor_plugins();
	for (const std::string &p : plugins)
		out << "editor plugin " << p << "\n";
}

} // namespace standin
