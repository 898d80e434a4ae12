#include "run/run_grouping.h"

#include <algorithm>
#include <utility>

namespace corvane {

namespace {

constexpr uint32_t FIRST_RUN_CHARACTER = 0x20;
constexpr uint32_t LAST_RUN_CHARACTER = 0x7E;

bool same_color(const godot::Color &p_a, const godot::Color &p_b) {
	return p_a.r == p_b.r && p_a.g == p_b.g && p_a.b == p_b.b && p_a.a == p_b.a;
}

} // namespace

bool can_join_run(const RunCell &p_cell, bool p_ligatures_on) {
	return p_ligatures_on && !p_cell.invisible && !p_cell.cursor && p_cell.code_point_count == 1 &&
			p_cell.first_code_point >= FIRST_RUN_CHARACTER && p_cell.first_code_point <= LAST_RUN_CHARACTER;
}

bool offer_cell(std::optional<PendingRun> &r_slot, const RunCell &p_cell, bool p_ligatures_on, float p_baseline_y,
		RunDrawer &r_drawer) {
	if (!can_join_run(p_cell, p_ligatures_on)) {
		end_run(r_slot, p_baseline_y, r_drawer);
		return false;
	}
	const char character = static_cast<char>(p_cell.first_code_point);
	if (r_slot && same_color(r_slot->color, p_cell.color) && r_slot->style_slot == p_cell.style_slot) {
		r_slot->text.push_back(character);
		return true;
	}
	end_run(r_slot, p_baseline_y, r_drawer);
	r_slot = PendingRun{ std::string(1, character), p_cell.color, p_cell.x, p_cell.style_slot };
	return true;
}

bool may_join_glyphs(char p_character) {
	const bool letter = (p_character >= 'a' && p_character <= 'z') || (p_character >= 'A' && p_character <= 'Z');
	const bool digit = p_character >= '0' && p_character <= '9';
	return !letter && !digit && p_character != ' ';
}

namespace {

// Whether a neighbour of a character that may join glyphs can decide its form: an uppercase
// letter does (before a backtick), a digit does (after an arrow); a lowercase letter and a
// space never do.
bool decides_form(char p_neighbour) {
	const bool upper = p_neighbour >= 'A' && p_neighbour <= 'Z';
	const bool digit = p_neighbour >= '0' && p_neighbour <= '9';
	return upper || digit || may_join_glyphs(p_neighbour);
}

} // namespace

void shaping_spans(std::string_view p_text, std::vector<TextSpan> &r_spans) {
	r_spans.clear();
	const auto size = static_cast<uint32_t>(p_text.size());
	for (uint32_t i = 0; i < size; ++i) {
		if (!may_join_glyphs(p_text[i])) {
			continue;
		}
		const uint32_t begin = i > 0 && decides_form(p_text[i - 1]) ? i - 1 : i;
		const uint32_t end = i + 1 < size && decides_form(p_text[i + 1]) ? i + 2 : i + 1;
		if (!r_spans.empty() && r_spans.back().end >= begin) {
			r_spans.back().end = std::max(r_spans.back().end, end);
		} else {
			r_spans.push_back({ begin, end });
		}
	}
}

void end_run(std::optional<PendingRun> &r_slot, float p_baseline_y, RunDrawer &r_drawer) {
	if (!r_slot) {
		return;
	}
	PendingRun run = std::move(*r_slot);
	r_slot.reset();
	r_drawer.draw_run(std::move(run), p_baseline_y);
}

} // namespace corvane
