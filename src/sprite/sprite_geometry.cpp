#include "sprite/sprite_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace corvane {

namespace {

// --- whole pixels ------------------------------------------------------------------------

// Cell sizes and stroke widths as whole pixels. The integer geometry is computed in 64 bits
// so that even absurd sizes (saturated to 32 bits) cannot overflow.
int64_t saturate_i32(float p_value) {
	if (std::isnan(p_value)) {
		return 0;
	}
	if (p_value >= static_cast<float>(std::numeric_limits<int32_t>::max())) {
		return std::numeric_limits<int32_t>::max();
	}
	if (p_value <= static_cast<float>(std::numeric_limits<int32_t>::min())) {
		return std::numeric_limits<int32_t>::min();
	}
	return static_cast<int32_t>(p_value);
}

// Truncated toward zero.
int64_t truncated(float p_value) {
	return saturate_i32(std::trunc(p_value));
}

// To the nearest whole number, halves away from zero.
int64_t rounded(float p_value) {
	return saturate_i32(std::round(p_value));
}

struct Pixels {
	int64_t w = 0; // W
	int64_t h = 0; // H
	int64_t t = 0; // the thickness rounded
	int64_t light = 1; // L
	int64_t heavy = 2; // Hv

	Pixels(float p_w, float p_h, float p_t) :
		w(truncated(p_w)), h(truncated(p_h)), t(rounded(p_t)), light(std::max<int64_t>(t, 1)), heavy(2 * light) {}
};

void rect(ShapeSink &r_sink, int64_t p_x, int64_t p_y, int64_t p_width, int64_t p_height) {
	r_sink.rect(static_cast<float>(p_x), static_cast<float>(p_y), static_cast<float>(p_width),
			static_cast<float>(p_height), 1.0f);
}

enum class Axis {
	HORIZONTAL,
	VERTICAL,
};

// A stroke S pixels across the axis at position P, from a to b along it.
void fill_segment(ShapeSink &r_sink, int64_t p_across, int64_t p_stroke, Axis p_axis, int64_t p_from, int64_t p_to) {
	if (p_axis == Axis::HORIZONTAL) {
		rect(r_sink, p_from, p_across, p_to - p_from, p_stroke);
	} else {
		rect(r_sink, p_across, p_from, p_stroke, p_to - p_from);
	}
}

// --- curves and polygons -----------------------------------------------------------------

constexpr int CURVE_STEPS = 8; // a cubic curve is sampled at t = 0, 1/8, ..., 1
constexpr size_t MAX_POINTS = 24;

// A short list of points on the stack: every shape here has at most 18.
class Points {
public:
	void add(SpritePoint p_point) {
		if (count < items.size()) {
			items[count++] = p_point;
		}
	}
	void add(float p_x, float p_y) { add(SpritePoint{ p_x, p_y }); }
	std::span<const SpritePoint> span() const { return { items.data(), count }; }
	size_t size() const { return count; }
	SpritePoint &operator[](size_t p_i) { return items[p_i]; }
	void clear() { count = 0; }

private:
	std::array<SpritePoint, MAX_POINTS> items{};
	size_t count = 0;
};

SpritePoint bezier(SpritePoint p_0, SpritePoint p_1, SpritePoint p_2, SpritePoint p_3, float p_t) {
	const float u = 1.0f - p_t;
	const float a = u * u * u;
	const float b = 3.0f * u * u * p_t;
	const float c = 3.0f * u * p_t * p_t;
	const float d = p_t * p_t * p_t;
	return { a * p_0.x + b * p_1.x + c * p_2.x + d * p_3.x, a * p_0.y + b * p_1.y + c * p_2.y + d * p_3.y };
}

// Samples the curve at k/8 for k from p_first_step to 8.
void add_bezier(
		Points &r_points, SpritePoint p_0, SpritePoint p_1, SpritePoint p_2, SpritePoint p_3, int p_first_step = 0) {
	for (int k = p_first_step; k <= CURVE_STEPS; ++k) {
		r_points.add(bezier(p_0, p_1, p_2, p_3, static_cast<float>(k) / CURVE_STEPS));
	}
}

void stroke_polyline(ShapeSink &r_sink, const Points &p_points, float p_width) {
	r_sink.polyline(p_points.span(), p_width);
}

bool edge_on_border(SpritePoint p_a, SpritePoint p_b, float p_w, float p_h) {
	if (p_a.x == p_b.x) {
		return p_a.x <= 0 || p_a.x >= p_w;
	}
	if (p_a.y == p_b.y) {
		return p_a.y <= 0 || p_a.y >= p_h;
	}
	return false;
}

// The polygon, then its edges that do not lie on the cell's border outlined at width 1 (the
// filled shape alone leaves its diagonal edges ragged). Runs of such edges make one polyline;
// the walk starts after a border edge so that a run is never cut where the outline closes.
void fill_polygon(ShapeSink &r_sink, const Points &p_points, float p_w, float p_h) {
	r_sink.polygon(p_points.span());
	const size_t n = p_points.size();
	const std::span<const SpritePoint> points = p_points.span();
	auto edge_start = [&](size_t p_i) { return points[p_i % n]; };
	size_t first = 0;
	bool closed = true;
	for (size_t i = 0; i < n; ++i) {
		if (edge_on_border(edge_start(i), edge_start(i + 1), p_w, p_h)) {
			first = i + 1;
			closed = false;
			break;
		}
	}
	Points run;
	auto flush = [&] {
		if (run.size() >= 2) {
			stroke_polyline(r_sink, run, 1.0f);
		}
		run.clear();
	};
	for (size_t k = 0; k < n; ++k) {
		const SpritePoint a = edge_start(first + k);
		const SpritePoint b = edge_start(first + k + 1);
		if (!closed && edge_on_border(a, b, p_w, p_h)) {
			flush();
			continue;
		}
		if (run.size() == 0) {
			run.add(a);
		}
		run.add(b);
	}
	flush();
}

void fill_triangle(ShapeSink &r_sink, SpritePoint p_a, SpritePoint p_b, SpritePoint p_c, float p_w, float p_h) {
	Points points;
	points.add(p_a);
	points.add(p_b);
	points.add(p_c);
	fill_polygon(r_sink, points, p_w, p_h);
}

// --- box drawing -------------------------------------------------------------------------

enum Weight : uint8_t {
	NONE = 0,
	LIGHT = 1,
	HEAVY = 2,
	DOUBLE = 3,
};

// U+2500-U+257F: the arms of each character as its Unicode name gives them (bits 0-1 up, 2-3
// right, 4-5 down, 6-7 left). Dashed lines, arcs and diagonals are 0: they have rules of their own.
constexpr std::array<uint8_t, 128> BOX_LINES = {
	0x44, 0x88, 0x11, 0x22, 0x00, 0x00, 0x00, 0x00, // U+2500
	0x00, 0x00, 0x00, 0x00, 0x14, 0x18, 0x24, 0x28, // U+2508
	0x50, 0x90, 0x60, 0xA0, 0x05, 0x09, 0x06, 0x0A, // U+2510
	0x41, 0x81, 0x42, 0x82, 0x15, 0x19, 0x16, 0x25, // U+2518
	0x26, 0x1A, 0x29, 0x2A, 0x51, 0x91, 0x52, 0x61, // U+2520
	0x62, 0x92, 0xA1, 0xA2, 0x54, 0x94, 0x58, 0x98, // U+2528
	0x64, 0xA4, 0x68, 0xA8, 0x45, 0x85, 0x49, 0x89, // U+2530
	0x46, 0x86, 0x4A, 0x8A, 0x55, 0x95, 0x59, 0x99, // U+2538
	0x56, 0x65, 0x66, 0x96, 0x5A, 0xA5, 0x69, 0x9A, // U+2540
	0xA9, 0xA6, 0x6A, 0xAA, 0x00, 0x00, 0x00, 0x00, // U+2548
	0xCC, 0x33, 0x1C, 0x34, 0x3C, 0xD0, 0x70, 0xF0, // U+2550
	0x0D, 0x07, 0x0F, 0xC1, 0x43, 0xC3, 0x1D, 0x37, // U+2558
	0x3F, 0xD1, 0x73, 0xF3, 0xDC, 0x74, 0xFC, 0xCD, // U+2560
	0x47, 0xCF, 0xDD, 0x77, 0xFF, 0x00, 0x00, 0x00, // U+2568
	0x00, 0x00, 0x00, 0x00, 0x40, 0x01, 0x04, 0x10, // U+2570
	0x80, 0x02, 0x08, 0x20, 0x48, 0x21, 0x84, 0x12, // U+2578
};

struct Arms {
	Weight up;
	Weight right;
	Weight down;
	Weight left;

	explicit Arms(uint8_t p_bits) :
		up(Weight(p_bits & 3)), right(Weight((p_bits >> 2) & 3)), down(Weight((p_bits >> 4) & 3)),
		left(Weight((p_bits >> 6) & 3)) {}
	bool horizontal_has(Weight p_w) const { return left == p_w || right == p_w; }
	bool vertical_has(Weight p_w) const { return up == p_w || down == p_w; }
};

// Straight lines through the cell's centre, meeting in proper joins: double lines leave their
// inner strokes stopping at each other and run the outer ones through, a lone stub overlaps
// the centre stroke, and unequal arms butt against the crossing stroke.
void draw_box_lines(ShapeSink &r_sink, const Pixels &p_px, Arms p_arms) {
	const int64_t width = p_px.w, height = p_px.h, light = p_px.light, heavy = p_px.heavy;
	// Tops of the light and heavy horizontal strokes, left edges of the vertical ones, and the
	// outer strokes of double lines (the inner one covers ly + light to ly + 2 light).
	const int64_t ly = std::max<int64_t>((height - light) / 2, 0);
	const int64_t hy = std::max<int64_t>((height - heavy) / 2, 0);
	const int64_t lx = std::max<int64_t>((width - light) / 2, 0);
	const int64_t hx = std::max<int64_t>((width - heavy) / 2, 0);
	const int64_t dy = std::max<int64_t>(ly - light, 0);
	const int64_t dx = std::max<int64_t>(lx - light, 0);

	// How far the vertical arms reach: the up arm covers 0..up_end, the down arm down_start..height.
	int64_t up_end = ly + light;
	int64_t down_start = ly;
	if (p_arms.horizontal_has(HEAVY)) {
		up_end = hy + heavy;
		down_start = hy;
	} else if (p_arms.left == p_arms.right && p_arms.up != p_arms.down) {
		const bool stub = p_arms.left == NONE;
		up_end = stub ? ly + light : ly;
		down_start = stub ? ly : ly + light;
	} else if (p_arms.horizontal_has(DOUBLE)) {
		up_end = ly + 2 * light;
		down_start = dy;
	}

	// How far the horizontal arms reach: the left arm covers 0..left_end, the right arm right_start..width.
	int64_t left_end = lx + light;
	int64_t right_start = lx;
	if (p_arms.vertical_has(HEAVY)) {
		left_end = hx + heavy;
		right_start = hx;
	} else if (p_arms.up != p_arms.down || p_arms.left == p_arms.right) {
		if (p_arms.vertical_has(DOUBLE)) {
			left_end = lx + 2 * light;
			right_start = dx;
		}
	} else {
		const bool stub = p_arms.up == NONE;
		left_end = stub ? lx + light : lx;
		right_start = stub ? lx : lx + light;
	}

	switch (p_arms.up) {
		case LIGHT:
			rect(r_sink, lx, 0, light, up_end);
			break;
		case HEAVY:
			rect(r_sink, hx, 0, heavy, up_end);
			break;
		case DOUBLE:
			rect(r_sink, dx, 0, lx - dx, p_arms.left == DOUBLE ? ly : up_end);
			rect(r_sink, lx + light, 0, light, p_arms.right == DOUBLE ? ly : up_end);
			break;
		case NONE:
			break;
	}
	switch (p_arms.right) {
		case LIGHT:
			rect(r_sink, right_start, ly, width - right_start, light);
			break;
		case HEAVY:
			rect(r_sink, right_start, hy, width - right_start, heavy);
			break;
		case DOUBLE: {
			const int64_t upper = p_arms.up == DOUBLE ? lx + light : right_start;
			const int64_t lower = p_arms.down == DOUBLE ? lx + light : right_start;
			rect(r_sink, upper, dy, width - upper, ly - dy);
			rect(r_sink, lower, ly + light, width - lower, light);
			break;
		}
		case NONE:
			break;
	}
	switch (p_arms.down) {
		case LIGHT:
			rect(r_sink, lx, down_start, light, height - down_start);
			break;
		case HEAVY:
			rect(r_sink, hx, down_start, heavy, height - down_start);
			break;
		case DOUBLE: {
			const int64_t left_top = p_arms.left == DOUBLE ? ly + light : down_start;
			const int64_t right_top = p_arms.right == DOUBLE ? ly + light : down_start;
			rect(r_sink, dx, left_top, lx - dx, height - left_top);
			rect(r_sink, lx + light, right_top, light, height - right_top);
			break;
		}
		case NONE:
			break;
	}
	switch (p_arms.left) {
		case LIGHT:
			rect(r_sink, 0, ly, left_end, light);
			break;
		case HEAVY:
			rect(r_sink, 0, hy, left_end, heavy);
			break;
		case DOUBLE: {
			const int64_t upper_end = p_arms.up == DOUBLE ? lx : left_end;
			const int64_t lower_end = p_arms.down == DOUBLE ? lx : left_end;
			rect(r_sink, 0, dy, upper_end, ly - dy);
			rect(r_sink, 0, ly + light, lower_end, light);
			break;
		}
		case NONE:
			break;
	}
}

struct DashedLine {
	uint32_t code_point;
	Axis axis;
	bool heavy;
	int64_t dashes;
	enum class GapCap {
		THICKNESS_AT_LEAST_4, // max(t rounded, 4)
		LIGHT, // L
		HEAVY, // Hv
	} gap_cap;
};

constexpr DashedLine DASHED_LINES[] = {
	{ 0x2504, Axis::HORIZONTAL, false, 3, DashedLine::GapCap::THICKNESS_AT_LEAST_4 },
	{ 0x2505, Axis::HORIZONTAL, true, 3, DashedLine::GapCap::THICKNESS_AT_LEAST_4 },
	{ 0x2506, Axis::VERTICAL, false, 3, DashedLine::GapCap::THICKNESS_AT_LEAST_4 },
	{ 0x2507, Axis::VERTICAL, true, 3, DashedLine::GapCap::THICKNESS_AT_LEAST_4 },
	{ 0x2508, Axis::HORIZONTAL, false, 4, DashedLine::GapCap::THICKNESS_AT_LEAST_4 },
	{ 0x2509, Axis::HORIZONTAL, true, 4, DashedLine::GapCap::THICKNESS_AT_LEAST_4 },
	{ 0x250A, Axis::VERTICAL, false, 4, DashedLine::GapCap::THICKNESS_AT_LEAST_4 },
	{ 0x250B, Axis::VERTICAL, true, 4, DashedLine::GapCap::THICKNESS_AT_LEAST_4 },
	{ 0x254C, Axis::HORIZONTAL, false, 2, DashedLine::GapCap::LIGHT },
	{ 0x254D, Axis::HORIZONTAL, true, 2, DashedLine::GapCap::HEAVY },
	{ 0x254E, Axis::VERTICAL, false, 2, DashedLine::GapCap::HEAVY },
	{ 0x254F, Axis::VERTICAL, true, 2, DashedLine::GapCap::HEAVY },
};

const DashedLine *dashed_line(uint32_t p_code_point) {
	for (const DashedLine &line : DASHED_LINES) {
		if (line.code_point == p_code_point) {
			return &line;
		}
	}
	return nullptr;
}

void draw_dashed_line(ShapeSink &r_sink, const Pixels &p_px, const DashedLine &p_line) {
	const int64_t stroke = p_line.heavy ? p_px.heavy : p_px.light;
	const int64_t n = p_line.dashes;
	const bool horizontal = p_line.axis == Axis::HORIZONTAL;
	const int64_t length = horizontal ? p_px.w : p_px.h;
	const int64_t across = horizontal ? (p_px.h - stroke) / 2 : (p_px.w - stroke) / 2;
	if (length < 2 * n) {
		fill_segment(r_sink, across, stroke, p_line.axis, 0, length);
		return;
	}
	int64_t cap = 0;
	switch (p_line.gap_cap) {
		case DashedLine::GapCap::THICKNESS_AT_LEAST_4:
			cap = std::max<int64_t>(p_px.t, 4);
			break;
		case DashedLine::GapCap::LIGHT:
			cap = p_px.light;
			break;
		case DashedLine::GapCap::HEAVY:
			cap = p_px.heavy;
			break;
	}
	const int64_t gap = std::min(length / (2 * n), cap);
	const int64_t dash = (length - n * gap) / n;
	// The pixels the even split leaves over lengthen the first dashes by one each.
	int64_t rest = (length - n * gap) - n * dash;
	int64_t position = horizontal ? gap / 2 : 0;
	for (int64_t i = 0; i < n; ++i) {
		int64_t size = dash;
		if (rest > 0) {
			++size;
			--rest;
		}
		fill_segment(r_sink, across, stroke, p_line.axis, position, position + size);
		position += size + gap;
	}
}

// U+256D-U+2570: a quarter circle joining the centre lines of two light strokes, sx and sy
// the directions (+1 or -1) in which its arms leave the centre.
void draw_rounded_corner(ShapeSink &r_sink, const Pixels &p_px, float p_w, float p_h, float p_sx, float p_sy) {
	const float half_stroke = static_cast<float>(p_px.light) / 2.0f;
	const float cx = static_cast<float>((p_px.w - p_px.light) / 2) + half_stroke;
	const float cy = static_cast<float>((p_px.h - p_px.light) / 2) + half_stroke;
	const float r = std::min(p_w, p_h) / 2.0f;
	Points points;
	points.add(cx, p_sy > 0 ? p_h : 0.0f);
	add_bezier(points, { cx, cy + p_sy * r }, { cx, cy + p_sy * r / 4.0f }, { cx + p_sx * r / 4.0f, cy },
			{ cx + p_sx * r, cy });
	points.add(p_sx > 0 ? p_w : 0.0f, cy);
	stroke_polyline(r_sink, points, static_cast<float>(p_px.light));
}

// min(quotient, 1) / 2, with a quotient that is not a number kept as it is.
float diagonal_extension(float p_quotient) {
	return (std::isnan(p_quotient) ? p_quotient : std::min(p_quotient, 1.0f)) / 2.0f;
}

enum class Diagonal {
	RISING, // U+2571, from the lower left to the upper right
	FALLING, // U+2572
};

// A diagonal drawn a little past the cell's corners, along its own direction, so that
// neighbouring cells' diagonals join without a notch.
void draw_diagonal(ShapeSink &r_sink, Diagonal p_diagonal, float p_w, float p_h, float p_width) {
	const float ex = diagonal_extension(p_w / p_h);
	const float ey = diagonal_extension(p_h / p_w);
	Points points;
	if (p_diagonal == Diagonal::RISING) {
		points.add(p_w + ex, -ey);
		points.add(-ex, p_h + ey);
	} else {
		points.add(-ex, -ey);
		points.add(p_w + ex, p_h + ey);
	}
	stroke_polyline(r_sink, points, p_width);
}

bool draw_box_drawing(ShapeSink &r_sink, uint32_t p_code_point, float p_w, float p_h, const Pixels &p_px) {
	if (const DashedLine *line = dashed_line(p_code_point)) {
		draw_dashed_line(r_sink, p_px, *line);
		return true;
	}
	const float light = static_cast<float>(p_px.light);
	switch (p_code_point) {
		case 0x256D:
			draw_rounded_corner(r_sink, p_px, p_w, p_h, 1, 1);
			return true;
		case 0x256E:
			draw_rounded_corner(r_sink, p_px, p_w, p_h, -1, 1);
			return true;
		case 0x256F:
			draw_rounded_corner(r_sink, p_px, p_w, p_h, -1, -1);
			return true;
		case 0x2570:
			draw_rounded_corner(r_sink, p_px, p_w, p_h, 1, -1);
			return true;
		case 0x2571:
			draw_diagonal(r_sink, Diagonal::RISING, p_w, p_h, light);
			return true;
		case 0x2572:
			draw_diagonal(r_sink, Diagonal::FALLING, p_w, p_h, light);
			return true;
		case 0x2573:
			draw_diagonal(r_sink, Diagonal::RISING, p_w, p_h, light);
			draw_diagonal(r_sink, Diagonal::FALLING, p_w, p_h, light);
			return true;
		default:
			break;
	}
	draw_box_lines(r_sink, p_px, Arms(box_line_arms(p_code_point)));
	return true;
}

// --- blocks, quadrants, sextants ---------------------------------------------------------

// A rectangle given as fractions of the cell; its corners land on whole pixels.
void fraction_rect(
		ShapeSink &r_sink, float p_w, float p_h, float p_x0, float p_y0, float p_x1, float p_y1, float p_alpha = 1.0f) {
	const float x0 = std::round(p_x0 * p_w);
	const float y0 = std::round(p_y0 * p_h);
	const float x1 = std::round(p_x1 * p_w);
	const float y1 = std::round(p_y1 * p_h);
	r_sink.rect(x0, y0, x1 - x0, y1 - y0, p_alpha);
}

constexpr uint8_t QUADRANT_MASKS[] = { 4, 8, 1, 13, 9, 7, 11, 2, 6, 14 }; // U+2596-U+259F

void draw_quadrants(ShapeSink &r_sink, float p_w, float p_h, uint8_t p_mask) {
	constexpr float QUADRANTS[4][4] = {
		{ 0, 0, 0.5f, 0.5f },
		{ 0.5f, 0, 1, 0.5f },
		{ 0, 0.5f, 0.5f, 1 },
		{ 0.5f, 0.5f, 1, 1 },
	};
	for (int bit = 0; bit < 4; ++bit) {
		if (p_mask & (1u << bit)) {
			const float *q = QUADRANTS[bit];
			fraction_rect(r_sink, p_w, p_h, q[0], q[1], q[2], q[3]);
		}
	}
}

void draw_sextants(ShapeSink &r_sink, float p_w, float p_h, uint32_t p_mask) {
	constexpr float THIRD = 1.0f / 3.0f;
	constexpr float TWO_THIRDS = 2.0f / 3.0f;
	constexpr float SEXTANTS[6][4] = {
		{ 0, 0, 0.5f, THIRD },
		{ 0.5f, 0, 1, THIRD },
		{ 0, THIRD, 0.5f, TWO_THIRDS },
		{ 0.5f, THIRD, 1, TWO_THIRDS },
		{ 0, TWO_THIRDS, 0.5f, 1 },
		{ 0.5f, TWO_THIRDS, 1, 1 },
	};
	for (int bit = 0; bit < 6; ++bit) {
		if (p_mask & (1u << bit)) {
			const float *s = SEXTANTS[bit];
			fraction_rect(r_sink, p_w, p_h, s[0], s[1], s[2], s[3]);
		}
	}
}

void draw_block(ShapeSink &r_sink, uint32_t p_code_point, float p_w, float p_h) {
	if (p_code_point >= 0x1FB00) {
		// The sextant block leaves out the patterns that exist elsewhere: the empty cell, the
		// left and right halves and the full cell.
		const uint32_t n = p_code_point - 0x1FB00;
		draw_sextants(r_sink, p_w, p_h, n + 1 + n / 20);
		return;
	}
	if (p_code_point == 0x2580) {
		fraction_rect(r_sink, p_w, p_h, 0, 0, 1, 0.5f);
	} else if (p_code_point <= 0x2588) {
		const float eighths = static_cast<float>(p_code_point - 0x2580) / 8.0f;
		fraction_rect(r_sink, p_w, p_h, 0, 1.0f - eighths, 1, 1);
	} else if (p_code_point <= 0x258F) {
		const float eighths = static_cast<float>(0x2590 - p_code_point) / 8.0f;
		fraction_rect(r_sink, p_w, p_h, 0, 0, eighths, 1);
	} else if (p_code_point == 0x2590) {
		fraction_rect(r_sink, p_w, p_h, 0.5f, 0, 1, 1);
	} else if (p_code_point <= 0x2593) {
		const float shade = static_cast<float>(64 * (p_code_point - 0x2590)) / 255.0f;
		fraction_rect(r_sink, p_w, p_h, 0, 0, 1, 1, shade);
	} else if (p_code_point == 0x2594) {
		fraction_rect(r_sink, p_w, p_h, 0, 0, 1, 0.125f);
	} else if (p_code_point == 0x2595) {
		fraction_rect(r_sink, p_w, p_h, 0.875f, 0, 1, 1);
	} else {
		draw_quadrants(r_sink, p_w, p_h, QUADRANT_MASKS[p_code_point - 0x2596]);
	}
}

// --- triangles, braille, powerline -------------------------------------------------------

void draw_triangle(ShapeSink &r_sink, uint32_t p_code_point, float p_w, float p_h) {
	switch (p_code_point) {
		case 0x25E2:
			fill_triangle(r_sink, { p_w, 0 }, { p_w, p_h }, { 0, p_h }, p_w, p_h);
			break;
		case 0x25E3:
			fill_triangle(r_sink, { 0, 0 }, { p_w, p_h }, { 0, p_h }, p_w, p_h);
			break;
		case 0x25E4:
			fill_triangle(r_sink, { 0, 0 }, { p_w, 0 }, { 0, p_h }, p_w, p_h);
			break;
		default:
			fill_triangle(r_sink, { 0, 0 }, { p_w, 0 }, { p_w, p_h }, p_w, p_h);
			break;
	}
}

// Two columns of four square dots on whole pixels; the pixels left over after the even
// layout go to the margins, the gaps and the dots, in that order of need.
void draw_braille(ShapeSink &r_sink, uint32_t p_code_point, const Pixels &p_px) {
	const int64_t width = p_px.w, height = p_px.h;
	int64_t dot = std::min(width / 4, height / 8);
	int64_t margin_x = width / 8;
	int64_t margin_y = height / 16;
	int64_t gap_x = width / 4;
	int64_t gap_y = height / 8;
	int64_t spare_x = width - (2 * margin_x + 2 * dot + gap_x);
	int64_t spare_y = height - (2 * margin_y + 4 * dot + 3 * gap_y);
	// A cell too small for dots of a whole pixel gets them if two columns and four rows fit.
	if (dot == 0 && spare_x >= 2 && spare_y >= 4) {
		dot = 1;
		spare_x -= 2;
		spare_y -= 4;
	}
	// Then margins of at least a pixel where they fit.
	if (margin_x == 0 && spare_x >= 2) {
		margin_x = 1;
		spare_x -= 2;
	}
	if (margin_y == 0 && spare_y >= 2) {
		margin_y = 1;
		spare_y -= 2;
	}
	// Wider gaps next.
	if (spare_x > 0) {
		++gap_x;
		--spare_x;
	}
	if (spare_y >= 3) {
		++gap_y;
		spare_y -= 3;
	}
	// What is still left widens the margins and the dots (tested together on one remainder).
	const bool wider_margin_x = spare_x >= 2;
	const bool wider_margin_y = spare_y >= 2;
	const bool bigger_dot = spare_y >= 6 && spare_x >= 4;
	margin_x += wider_margin_x ? 1 : 0;
	margin_y += wider_margin_y ? 1 : 0;
	dot += bigger_dot ? 1 : 0;

	const int64_t columns[2] = { margin_x, margin_x + dot + gap_x };
	// Braille dots 1-8 as bits 0-7: dots 1-3 and 7 on the left, 4-6 and 8 on the right.
	constexpr int DOT_COLUMN[8] = { 0, 0, 0, 1, 1, 1, 0, 1 };
	constexpr int DOT_ROW[8] = { 0, 1, 2, 0, 1, 2, 3, 3 };
	for (int bit = 0; bit < 8; ++bit) {
		if (p_code_point & (1u << bit)) {
			const int64_t y = margin_y + DOT_ROW[bit] * (gap_y + dot);
			rect(r_sink, columns[DOT_COLUMN[bit]], y, dot, dot);
		}
	}
}

constexpr float BEZIER_CIRCLE = 0.5522847f;

// Half a circle of radius min(w, h / 2) anchored at one side edge and bulging into the cell:
// two quarter arcs, joined by a straight piece when the cell is taller than the circle.
void draw_half_circle(ShapeSink &r_sink, float p_w, float p_h, bool p_bulge_right, bool p_filled, float p_width) {
	const float fitted = std::min(p_w, p_h / 2.0f);
	const float r = std::isnan(fitted) ? p_w : fitted;
	const float k = BEZIER_CIRCLE * r;
	Points points;
	add_bezier(points, { 0, 0 }, { k, 0 }, { r, r - k }, { r, r });
	add_bezier(points, { r, p_h - r }, { r, p_h - r + k }, { k, p_h }, { 0, p_h });
	if (!p_bulge_right) {
		for (size_t i = 0; i < points.size(); ++i) {
			points[i].x = p_w - points[i].x;
		}
	}
	if (p_filled) {
		fill_polygon(r_sink, points, p_w, p_h);
	} else {
		stroke_polyline(r_sink, points, p_width);
	}
}

void draw_powerline(ShapeSink &r_sink, uint32_t p_code_point, float p_w, float p_h, const Pixels &p_px) {
	const float outline = static_cast<float>(std::max<int64_t>(p_px.t, 1));
	const float mid = p_h / 2.0f;
	auto outline_of = [&](SpritePoint p_a, SpritePoint p_b, SpritePoint p_c) {
		Points points;
		points.add(p_a);
		points.add(p_b);
		points.add(p_c);
		stroke_polyline(r_sink, points, outline);
	};
	switch (p_code_point) {
		case 0xE0B0:
			fill_triangle(r_sink, { 0, 0 }, { p_w, mid }, { 0, p_h }, p_w, p_h);
			break;
		case 0xE0B1:
			outline_of({ 0, 0 }, { p_w, mid }, { 0, p_h });
			break;
		case 0xE0B2:
			fill_triangle(r_sink, { p_w, 0 }, { 0, mid }, { p_w, p_h }, p_w, p_h);
			break;
		case 0xE0B3:
			outline_of({ p_w, 0 }, { 0, mid }, { p_w, p_h });
			break;
		case 0xE0B4:
			draw_half_circle(r_sink, p_w, p_h, true, true, outline);
			break;
		case 0xE0B5:
			draw_half_circle(r_sink, p_w, p_h, true, false, outline);
			break;
		case 0xE0B6:
			draw_half_circle(r_sink, p_w, p_h, false, true, outline);
			break;
		case 0xE0B7:
			draw_half_circle(r_sink, p_w, p_h, false, false, outline);
			break;
		case 0xE0B8:
			fill_triangle(r_sink, { 0, 0 }, { p_w, p_h }, { 0, p_h }, p_w, p_h);
			break;
		case 0xE0B9:
		case 0xE0BF:
			draw_diagonal(r_sink, Diagonal::FALLING, p_w, p_h, outline);
			break;
		case 0xE0BA:
			fill_triangle(r_sink, { p_w, 0 }, { p_w, p_h }, { 0, p_h }, p_w, p_h);
			break;
		case 0xE0BB:
		case 0xE0BD:
			draw_diagonal(r_sink, Diagonal::RISING, p_w, p_h, outline);
			break;
		case 0xE0BC:
			fill_triangle(r_sink, { 0, 0 }, { p_w, 0 }, { 0, p_h }, p_w, p_h);
			break;
		default: // U+E0BE
			fill_triangle(r_sink, { 0, 0 }, { p_w, 0 }, { p_w, p_h }, p_w, p_h);
			break;
	}
}

// --- underlines --------------------------------------------------------------------------

constexpr float PI = 3.1415927f;

void draw_curly_underline(ShapeSink &r_sink, float p_w, float p_h, float p_thickness, float p_offset) {
	const float amplitude = p_w / PI;
	const float top = std::max(std::min(p_offset, p_h - amplitude - p_thickness), 0.0f);
	const float bottom = top + amplitude;
	const float half = p_w / 2.0f;
	Points points;
	add_bezier(points, { 0, bottom }, { 0.4f * half, bottom }, { 0.6f * half, top }, { half, top });
	add_bezier(points, { half, top }, { 1.4f * half, top }, { p_w - 0.4f * half, bottom }, { p_w, bottom }, 1);
	stroke_polyline(r_sink, points, p_thickness);
}

void draw_dotted_underline(ShapeSink &r_sink, float p_w, float p_h, float p_thickness, float p_offset) {
	const float dot = std::max(std::round(1.414f * p_thickness), 1.0f);
	const float fitting =
			std::min({ std::ceil(p_w / (2.0f * dot)), std::floor(p_w / (1.5f * dot)), std::floor(p_w / (dot + 1.0f)) });
	const int64_t count = std::max<int64_t>(saturate_i32(fitting), 1);
	const float step = p_w / static_cast<float>(count);
	const float top = std::min(p_offset, p_h - dot);
	for (int64_t i = 0; i < count; ++i) {
		const float left = std::round((static_cast<float>(i) + 0.5f) * step - dot / 2.0f);
		r_sink.rect(left, top, dot, dot, 1.0f);
	}
}

} // namespace

uint8_t box_line_arms(uint32_t p_code_point) {
	if (p_code_point < 0x2500 || p_code_point > 0x257F) {
		return 0;
	}
	return BOX_LINES[p_code_point - 0x2500];
}

bool sprite_shapes(uint32_t p_code_point, float p_w, float p_h, float p_t, ShapeSink &r_sink) {
	const Pixels px(p_w, p_h, p_t);
	if (p_code_point >= 0x2500 && p_code_point <= 0x257F) {
		return draw_box_drawing(r_sink, p_code_point, p_w, p_h, px);
	}
	if ((p_code_point >= 0x2580 && p_code_point <= 0x259F) || (p_code_point >= 0x1FB00 && p_code_point <= 0x1FB3B)) {
		draw_block(r_sink, p_code_point, p_w, p_h);
		return true;
	}
	if (p_code_point >= 0x25E2 && p_code_point <= 0x25E5) {
		draw_triangle(r_sink, p_code_point, p_w, p_h);
		return true;
	}
	if (p_code_point >= 0x2800 && p_code_point <= 0x28FF) {
		draw_braille(r_sink, p_code_point, px);
		return true;
	}
	if (p_code_point >= 0xE0B0 && p_code_point <= 0xE0BF) {
		draw_powerline(r_sink, p_code_point, p_w, p_h, px);
		return true;
	}
	return false;
}

void underline_shapes(uint32_t p_style, float p_w, float p_h, float p_thickness, float p_offset, ShapeSink &r_sink) {
	switch (p_style) {
		case 1:
			r_sink.rect(0, p_offset, p_w, p_thickness, 1.0f);
			break;
		case 2: {
			const float y = std::max(std::min(p_offset, p_h - 2.0f * p_thickness), p_thickness);
			r_sink.rect(0, y - p_thickness, p_w, p_thickness, 1.0f);
			r_sink.rect(0, y + p_thickness, p_w, p_thickness, 1.0f);
			break;
		}
		case 3:
			draw_curly_underline(r_sink, p_w, p_h, p_thickness, p_offset);
			break;
		case 4:
			draw_dotted_underline(r_sink, p_w, p_h, p_thickness, p_offset);
			break;
		case 5: {
			const float dash = std::floor(p_w / 3.0f) + 1.0f;
			r_sink.rect(0, p_offset, dash, p_thickness, 1.0f);
			r_sink.rect(2.0f * dash, p_offset, std::min(3.0f * dash, p_w) - 2.0f * dash, p_thickness, 1.0f);
			break;
		}
		default:
			break;
	}
}

} // namespace corvane
