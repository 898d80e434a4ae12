#include <cmath>

#include "font/font_set.h"
#include "godot/font_classes.h"

namespace corvane {

namespace {

constexpr uint32_t WIDTH_REFERENCE_CHAR = 'M';

} // namespace

CellMetricsResult cell_metrics(const FontSet &p_set, int32_t p_pixel_size) {
	const godot::Ref &regular = p_set.fonts[FONT_REGULAR];
	const double advance = godot::font_get_char_size(regular, WIDTH_REFERENCE_CHAR, p_pixel_size).x;
	const double height = godot::font_get_height(regular, p_pixel_size);
	const double ascent = godot::font_get_ascent(regular, p_pixel_size);
	const double thickness = godot::font_get_underline_thickness(regular, p_pixel_size);
	const double position = godot::font_get_underline_position(regular, p_pixel_size);

	CellMetrics metrics;
	metrics.cell_width = static_cast<float>(std::ceil(advance));
	metrics.cell_height = static_cast<float>(std::ceil(height));
	// Written as "not above zero" so that a NaN size fails too.
	if (!(metrics.cell_width > 0) || !(metrics.cell_height > 0)) {
		return std::string("font produced zero cell size");
	}
	// std::round takes halves away from zero.
	const double rounded_ascent = std::round(ascent);
	metrics.ascent = static_cast<float>(rounded_ascent);
	metrics.underline_thickness = static_cast<float>(std::max(std::round(thickness), 1.0));
	metrics.underline_y = static_cast<float>(std::round(position + rounded_ascent));
	return metrics;
}

} // namespace corvane
