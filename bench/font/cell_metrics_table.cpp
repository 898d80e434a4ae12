// cell_metrics_table [PIXEL_SIZE...]
//
// Prints the cell metrics of the built-in Regular font at the given pixel sizes (default 10,
// 14, 18 and 28) as the stand-in engine's fonts give them, and the raw font queries behind
// them, to hold against the same table from the real engine.

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "font/font_set.h"
#include "godot/font_classes.h"
#include "standin_binding.h"

int main(int p_argc, char **p_argv) {
	std::vector<int> sizes;
	for (int i = 1; i < p_argc; ++i) {
		sizes.push_back(std::atoi(p_argv[i]));
	}
	if (sizes.empty()) {
		sizes = { 10, 14, 18, 28 };
	}
	corvane_bench::StandinBinding binding;
	if (!binding.ok()) {
		return 1;
	}
	int status = 0;
	{
		auto set = corvane::load_font_set();
		if (!set) {
			std::fprintf(stderr, "%s\n", set.error().c_str());
			return 1;
		}
		const godot::Ref &regular = (*set)->fonts[corvane::FONT_REGULAR];
		std::printf("| px | cell_width | cell_height | ascent | underline_thickness | underline_y |"
					" M advance | height | ascent (raw) | underline position | underline thickness |\n");
		std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
		for (int size : sizes) {
			auto m = corvane::cell_metrics(**set, size);
			if (!m) {
				std::printf("| %d | %s |\n", size, m.error().c_str());
				status = 1;
				continue;
			}
			std::printf("| %d | %g | %g | %g | %g | %g | %g | %g | %g | %g | %g |\n", size, m->cell_width,
					m->cell_height, m->ascent, m->underline_thickness, m->underline_y,
					godot::font_get_char_size(regular, 'M', size).x, godot::font_get_height(regular, size),
					godot::font_get_ascent(regular, size), godot::font_get_underline_position(regular, size),
					godot::font_get_underline_thickness(regular, size));
		}
	}
	return status;
}
