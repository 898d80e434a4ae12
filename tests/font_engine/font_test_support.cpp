#include "font_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "godot/interface.h"

namespace corvane_test {

std::vector<uint8_t> read_font_file(const std::string &p_name) {
	std::ifstream in(std::string(CORVANE_FONT_DIR) + "/" + p_name, std::ios::binary);
	EXPECT_TRUE(in) << p_name;
	return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

standin::ObjectId object_id(const godot::Ref &p_ref) {
	return p_ref ? godot::gdi().object_get_instance_id(p_ref.get()) : 0;
}

const std::vector<standin::DrawCommand> &commands_of(standin::Engine &p_engine, uint64_t p_canvas_item) {
	static const std::vector<standin::DrawCommand> NONE;
	auto it = p_engine.canvas_items().find(p_canvas_item);
	return it == p_engine.canvas_items().end() ? NONE : it->second.commands;
}

} // namespace corvane_test
