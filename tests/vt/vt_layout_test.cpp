// Our declarations against the library's own type manifest (ghostty_type_json):
// every struct and union we declare, field by field, and every enum constant.

#include "vt/ghostty_vt.h"
#include "vt_test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace corvane {
namespace {

using nlohmann::json;

// Parses the library's JSON manifest on the first call only and returns its "types" object; the
// function-local static is shared by every test below. A parse error or a missing "types" key
// throws out of whichever test calls it first.
const json &manifest_types() {
	static const json TYPES = json::parse(ghostty_type_json()).at("types");
	return TYPES;
}

// One field as the compiler lays it out in our declaration: its stringized name, its byte offset
// in the record, and its size in bytes.
struct FieldLayout {
	std::string name;
	size_t offset;
	size_t size;
};

// One struct or union as our header declares it, with compiler-measured size and alignment and the
// fields listed for it in declared_layouts.
struct TypeLayout {
	std::string name;
	size_t size;
	size_t align;
	std::vector<FieldLayout> fields;
};

// Lets GoogleTest name a failing parameter by its type name instead of dumping the record's bytes.
void PrintTo(const TypeLayout &p_layout, std::ostream *p_out) {
	*p_out << p_layout.name;
}

// Builds a FieldLayout from the compiler's view of T::f. The member access sits inside sizeof, an
// unevaluated operand, so the null pointer is never dereferenced. #f makes the field name match
// the manifest's field key exactly as spelled.
#define FIELD(T, f)                                                                                                    \
	FieldLayout {                                                                                                      \
#f, offsetof(T, f), sizeof(static_cast <T *>(nullptr)->f)                                                      \
	}
// Builds a TypeLayout for T. #T is the typedef name, which must equal the manifest's key, and the
// variadic tail takes the FIELD entries for that type.
#define LAYOUT(T, ...)                                                                                                 \
	TypeLayout {                                                                                                       \
#T, sizeof(T), alignof(T), {                                                                                   \
			__VA_ARGS__                                                                                                \
		}                                                                                                              \
	}

// One entry for every struct and union declared in ghostty_vt.h.
const std::vector<TypeLayout> &declared_layouts() {
	// Built once and reused by both the parameterized suite and the coverage test. Each name
	// becomes a test name, so each type may appear only once.
	static const std::vector<TypeLayout> LAYOUTS = {
		LAYOUT(GhosttyString, FIELD(GhosttyString, ptr), FIELD(GhosttyString, len)),
		LAYOUT(GhosttySurfacePosition, FIELD(GhosttySurfacePosition, x), FIELD(GhosttySurfacePosition, y)),
		LAYOUT(GhosttyColorRgb, FIELD(GhosttyColorRgb, r), FIELD(GhosttyColorRgb, g), FIELD(GhosttyColorRgb, b)),
		LAYOUT(GhosttyTerminalModeConfig, FIELD(GhosttyTerminalModeConfig, mode),
				FIELD(GhosttyTerminalModeConfig, value)),
		LAYOUT(GhosttyDeviceAttributesPrimary, FIELD(GhosttyDeviceAttributesPrimary, conformance_level),
				FIELD(GhosttyDeviceAttributesPrimary, features), FIELD(GhosttyDeviceAttributesPrimary, num_features)),
		LAYOUT(GhosttyDeviceAttributesSecondary, FIELD(GhosttyDeviceAttributesSecondary, device_type),
				FIELD(GhosttyDeviceAttributesSecondary, firmware_version),
				FIELD(GhosttyDeviceAttributesSecondary, rom_cartridge)),
		LAYOUT(GhosttyDeviceAttributesTertiary, FIELD(GhosttyDeviceAttributesTertiary, unit_id)),
		LAYOUT(GhosttyDeviceAttributes, FIELD(GhosttyDeviceAttributes, primary),
				FIELD(GhosttyDeviceAttributes, secondary), FIELD(GhosttyDeviceAttributes, tertiary)),
		LAYOUT(GhosttySizeReportSize, FIELD(GhosttySizeReportSize, rows), FIELD(GhosttySizeReportSize, columns),
				FIELD(GhosttySizeReportSize, cell_width), FIELD(GhosttySizeReportSize, cell_height)),
		LAYOUT(GhosttyTerminalScrollViewportValue, FIELD(GhosttyTerminalScrollViewportValue, delta),
				FIELD(GhosttyTerminalScrollViewportValue, row), FIELD(GhosttyTerminalScrollViewportValue, _padding)),
		LAYOUT(GhosttyTerminalScrollViewport, FIELD(GhosttyTerminalScrollViewport, tag),
				FIELD(GhosttyTerminalScrollViewport, value)),
		LAYOUT(GhosttyPointCoordinate, FIELD(GhosttyPointCoordinate, x), FIELD(GhosttyPointCoordinate, y)),
		LAYOUT(GhosttyPointValue, FIELD(GhosttyPointValue, coordinate), FIELD(GhosttyPointValue, _padding)),
		LAYOUT(GhosttyPoint, FIELD(GhosttyPoint, tag), FIELD(GhosttyPoint, value)),
		LAYOUT(GhosttyGridRef, FIELD(GhosttyGridRef, size), FIELD(GhosttyGridRef, node), FIELD(GhosttyGridRef, x),
				FIELD(GhosttyGridRef, y)),
		LAYOUT(GhosttyStyleColorValue, FIELD(GhosttyStyleColorValue, palette), FIELD(GhosttyStyleColorValue, rgb),
				FIELD(GhosttyStyleColorValue, _padding)),
		LAYOUT(GhosttyStyleColor, FIELD(GhosttyStyleColor, tag), FIELD(GhosttyStyleColor, value)),
		LAYOUT(GhosttyStyle, FIELD(GhosttyStyle, size), FIELD(GhosttyStyle, fg_color), FIELD(GhosttyStyle, bg_color),
				FIELD(GhosttyStyle, underline_color), FIELD(GhosttyStyle, bold), FIELD(GhosttyStyle, italic),
				FIELD(GhosttyStyle, faint), FIELD(GhosttyStyle, blink), FIELD(GhosttyStyle, inverse),
				FIELD(GhosttyStyle, invisible), FIELD(GhosttyStyle, strikethrough), FIELD(GhosttyStyle, overline),
				FIELD(GhosttyStyle, underline)),
		LAYOUT(GhosttyRenderStateRowSelection, FIELD(GhosttyRenderStateRowSelection, size),
				FIELD(GhosttyRenderStateRowSelection, start_x), FIELD(GhosttyRenderStateRowSelection, end_x)),
		LAYOUT(GhosttyRenderStateColors, FIELD(GhosttyRenderStateColors, size),
				FIELD(GhosttyRenderStateColors, background), FIELD(GhosttyRenderStateColors, foreground),
				FIELD(GhosttyRenderStateColors, cursor), FIELD(GhosttyRenderStateColors, cursor_has_value),
				FIELD(GhosttyRenderStateColors, palette)),
		LAYOUT(GhosttyMousePosition, FIELD(GhosttyMousePosition, x), FIELD(GhosttyMousePosition, y)),
		LAYOUT(GhosttyMouseEncoderSize, FIELD(GhosttyMouseEncoderSize, size),
				FIELD(GhosttyMouseEncoderSize, screen_width), FIELD(GhosttyMouseEncoderSize, screen_height),
				FIELD(GhosttyMouseEncoderSize, cell_width), FIELD(GhosttyMouseEncoderSize, cell_height),
				FIELD(GhosttyMouseEncoderSize, padding_top), FIELD(GhosttyMouseEncoderSize, padding_bottom),
				FIELD(GhosttyMouseEncoderSize, padding_right), FIELD(GhosttyMouseEncoderSize, padding_left)),
		LAYOUT(GhosttySelection, FIELD(GhosttySelection, size), FIELD(GhosttySelection, start),
				FIELD(GhosttySelection, end), FIELD(GhosttySelection, rectangle)),
		LAYOUT(GhosttySelectionGestureGeometry, FIELD(GhosttySelectionGestureGeometry, columns),
				FIELD(GhosttySelectionGestureGeometry, cell_width),
				FIELD(GhosttySelectionGestureGeometry, padding_left),
				FIELD(GhosttySelectionGestureGeometry, screen_height)),
		LAYOUT(GhosttyTerminalSelectionFormatOptions, FIELD(GhosttyTerminalSelectionFormatOptions, size),
				FIELD(GhosttyTerminalSelectionFormatOptions, emit),
				FIELD(GhosttyTerminalSelectionFormatOptions, unwrap),
				FIELD(GhosttyTerminalSelectionFormatOptions, trim),
				FIELD(GhosttyTerminalSelectionFormatOptions, selection)),
		LAYOUT(GhosttyFormatterScreenExtra, FIELD(GhosttyFormatterScreenExtra, size),
				FIELD(GhosttyFormatterScreenExtra, cursor), FIELD(GhosttyFormatterScreenExtra, style),
				FIELD(GhosttyFormatterScreenExtra, hyperlink), FIELD(GhosttyFormatterScreenExtra, protection),
				FIELD(GhosttyFormatterScreenExtra, kitty_keyboard), FIELD(GhosttyFormatterScreenExtra, charsets)),
		LAYOUT(GhosttyFormatterTerminalExtra, FIELD(GhosttyFormatterTerminalExtra, size),
				FIELD(GhosttyFormatterTerminalExtra, palette), FIELD(GhosttyFormatterTerminalExtra, modes),
				FIELD(GhosttyFormatterTerminalExtra, scrolling_region), FIELD(GhosttyFormatterTerminalExtra, tabstops),
				FIELD(GhosttyFormatterTerminalExtra, pwd), FIELD(GhosttyFormatterTerminalExtra, keyboard),
				FIELD(GhosttyFormatterTerminalExtra, screen)),
		LAYOUT(GhosttyFormatterTerminalOptions, FIELD(GhosttyFormatterTerminalOptions, size),
				FIELD(GhosttyFormatterTerminalOptions, emit), FIELD(GhosttyFormatterTerminalOptions, unwrap),
				FIELD(GhosttyFormatterTerminalOptions, trim), FIELD(GhosttyFormatterTerminalOptions, extra),
				FIELD(GhosttyFormatterTerminalOptions, selection)),
	};
	// The reference stays valid for the whole run because the vector is a function-local static.
	return LAYOUTS;
}

// Parameterized fixture; each TypeLayout from declared_layouts drives one instance of the test
// below.
class DeclaredLayout : public ::testing::TestWithParam<TypeLayout> {};

// Compares one declared record against its manifest entry: kind, size, alignment, then each
// field's offset and size, and finally the set of field names in both directions.
TEST_P(DeclaredLayout, MatchesTheLibraryManifest) {
	const TypeLayout &ours = GetParam();
	// ASSERT rather than EXPECT, because the .at lookup on the next line would throw for a missing
	// name.
	ASSERT_TRUE(manifest_types().contains(ours.name)) << ours.name << " is not in the manifest";
	const json &theirs = manifest_types().at(ours.name);
	const std::string kind = theirs.at("kind");
	// Enums and scalar aliases also live in the manifest. A record name that maps to one of them
	// fails here before its fields are read.
	ASSERT_TRUE(kind == "struct" || kind == "union") << ours.name << " is a " << kind;
	// A size or alignment mismatch means arrays of this type, or records that embed it, would be
	// laid out differently on both sides of the library boundary.
	EXPECT_EQ(ours.size, theirs.at("size").get<size_t>());
	EXPECT_EQ(ours.align, theirs.at("align").get<size_t>());

	std::set<std::string> our_fields;
	// For a union every field reports offset 0, so only the sizes can differ among its fields.
	for (const FieldLayout &field : ours.fields) {
		our_fields.insert(field.name);
		// A field we declare that the library lacks stops the test here, before its offset is
		// read.
		ASSERT_TRUE(theirs.at("fields").contains(field.name))
				<< ours.name << "." << field.name << " is not in the manifest";
		const json &their_field = theirs.at("fields").at(field.name);
		EXPECT_EQ(field.offset, their_field.at("offset").get<size_t>()) << ours.name << "." << field.name;
		EXPECT_EQ(field.size, their_field.at("size").get<size_t>()) << ours.name << "." << field.name;
	}
	// The reverse direction: a field the library has but our declaration omits shows up only in
	// this set. The earlier loop cannot see it, because it walks only our own fields.
	std::set<std::string> their_fields;
	for (const auto &[name, field] : theirs.at("fields").items()) {
		their_fields.insert(name);
	}
	// Set equality, so the order of the FIELD entries in the list does not matter.
	EXPECT_EQ(our_fields, their_fields) << ours.name << " declares other fields than the library";
}

// The name generator turns each parameter into its type name. A test then reads as
// EveryStruct/DeclaredLayout.MatchesTheLibraryManifest/GhosttyString, for example.
INSTANTIATE_TEST_SUITE_P(EveryStruct, DeclaredLayout, ::testing::ValuesIn(declared_layouts()),
		[](const ::testing::TestParamInfo<TypeLayout> &p_info) { return p_info.param.name; });

// Keeps declared_layouts complete: every anonymous struct or union typedef in the header must have
// a LAYOUT entry, and every LAYOUT entry must name such a typedef.
TEST(DeclaredLayouts, CoverEveryStructAndUnionOfTheHeader) {
	const std::string header = test::read_text_file(CORVANE_VT_HEADER);
	// Captures the name of each record written as "typedef struct {...} GhosttyName;" or the union
	// form. [^}]* stops at the first closing brace, so the body must contain none.
	std::set<std::string> declared = test::matches_of(header, R"(typedef (?:struct|union) \{[^}]*\} (Ghostty\w+);)");
	// Nested braces (none in our records) would defeat the pattern; count the typedefs too.
	std::set<std::string> typedefs = test::matches_of(header, R"(typedef (struct|union) \{)");
	std::set<std::string> tested;
	for (const TypeLayout &layout : declared_layouts()) {
		tested.insert(layout.name);
	}
	EXPECT_FALSE(typedefs.empty());
	// A record in the header without a LAYOUT entry, or a LAYOUT entry whose name the pattern did
	// not find in the header, makes these sets differ.
	EXPECT_EQ(declared, tested);
}

// Scalar types the library defines as aliases or packed integers.
TEST(DeclaredLayouts, ScalarAliasesHaveTheLibrarySizes) {
	// A scalar type with no fields: just its name and the size our header gives it.
	struct Alias {
		const char *name;
		size_t size;
	};
	const Alias aliases[] = {
		{ "GhosttyMode", sizeof(GhosttyMode) },
		{ "GhosttyMods", sizeof(GhosttyMods) },
		{ "GhosttyCell", sizeof(GhosttyCell) },
		{ "GhosttyColorPaletteIndex", sizeof(GhosttyColorPaletteIndex) },
	};
	// Only presence and size are checked. These types are not records, so the manifest's kind and
	// fields are not consulted.
	for (const Alias &alias : aliases) {
		ASSERT_TRUE(manifest_types().contains(alias.name)) << alias.name;
		EXPECT_EQ(alias.size, manifest_types().at(alias.name).at("size").get<size_t>()) << alias.name;
	}
}

// One enumerator as our header declares it: the enum type's name, the constant's own spelling, its
// value widened to long long, and sizeof the enum type.
struct EnumConstant {
	std::string type;
	std::string constant;
	long long value;
	size_t type_size;
};

// Names a failing parameter by its constant name in GoogleTest output.
void PrintTo(const EnumConstant &p_constant, std::ostream *p_out) {
	*p_out << p_constant.constant;
}

// #C stringizes the argument as written, so the name is the enumerator's spelling, not its value.
// The cast to long long keeps negative values signed when they are compared with the manifest's
// integers.
#define CONSTANT(T, C)                                                                                                 \
	EnumConstant {                                                                                                     \
#T, #C, static_cast < long long>(C), sizeof(T)                                                                 \
	}
// Adapter for the header's X-macro key list. It pastes GHOSTTY_KEY_ before each name and carries
// its own trailing comma, so that each list entry becomes one initializer.
#define KEY_CONSTANT(name) CONSTANT(GhosttyKey, GHOSTTY_KEY_##name),

const std::vector<EnumConstant> &declared_constants() {
	// All constants are checked against the manifest. The GHOSTTY_KEY_LIST expansion before the
	// mouse-action entries adds one GhosttyKey entry per listed key. Because KEY_CONSTANT supplies
	// the comma, no comma follows that expansion.
	static const std::vector<EnumConstant> CONSTANTS = {
		CONSTANT(GhosttyResult, GHOSTTY_SUCCESS),
		CONSTANT(GhosttyResult, GHOSTTY_OUT_OF_MEMORY),
		CONSTANT(GhosttyResult, GHOSTTY_INVALID_VALUE),
		CONSTANT(GhosttyResult, GHOSTTY_OUT_OF_SPACE),
		CONSTANT(GhosttyResult, GHOSTTY_NO_VALUE),
		CONSTANT(GhosttyBuildInfo, GHOSTTY_BUILD_INFO_SIMD),
		CONSTANT(GhosttyBuildInfo, GHOSTTY_BUILD_INFO_KITTY_GRAPHICS),
		CONSTANT(GhosttyBuildInfo, GHOSTTY_BUILD_INFO_TMUX_CONTROL_MODE),
		CONSTANT(GhosttyBuildInfo, GHOSTTY_BUILD_INFO_OPTIMIZE),
		CONSTANT(GhosttyBuildInfo, GHOSTTY_BUILD_INFO_VERSION_STRING),
		CONSTANT(GhosttyBuildInfo, GHOSTTY_BUILD_INFO_VERSION_MAJOR),
		CONSTANT(GhosttyBuildInfo, GHOSTTY_BUILD_INFO_VERSION_MINOR),
		CONSTANT(GhosttyBuildInfo, GHOSTTY_BUILD_INFO_VERSION_PATCH),
		CONSTANT(GhosttyColorScheme, GHOSTTY_COLOR_SCHEME_LIGHT),
		CONSTANT(GhosttyColorScheme, GHOSTTY_COLOR_SCHEME_DARK),
		CONSTANT(GhosttyTerminalOption, GHOSTTY_TERMINAL_OPT_USERDATA),
		CONSTANT(GhosttyTerminalOption, GHOSTTY_TERMINAL_OPT_WRITE_PTY),
		CONSTANT(GhosttyTerminalOption, GHOSTTY_TERMINAL_OPT_BELL),
		CONSTANT(GhosttyTerminalOption, GHOSTTY_TERMINAL_OPT_XTVERSION),
		CONSTANT(GhosttyTerminalOption, GHOSTTY_TERMINAL_OPT_SIZE),
		CONSTANT(GhosttyTerminalOption, GHOSTTY_TERMINAL_OPT_COLOR_SCHEME),
		CONSTANT(GhosttyTerminalOption, GHOSTTY_TERMINAL_OPT_DEVICE_ATTRIBUTES),
		CONSTANT(GhosttyTerminalOption, GHOSTTY_TERMINAL_OPT_COLOR_FOREGROUND),
		CONSTANT(GhosttyTerminalOption, GHOSTTY_TERMINAL_OPT_COLOR_BACKGROUND),
		CONSTANT(GhosttyTerminalOption, GHOSTTY_TERMINAL_OPT_COLOR_CURSOR),
		CONSTANT(GhosttyTerminalOption, GHOSTTY_TERMINAL_OPT_COLOR_PALETTE),
		CONSTANT(GhosttyTerminalOption, GHOSTTY_TERMINAL_OPT_SELECTION),
		CONSTANT(GhosttyTerminalOption, GHOSTTY_TERMINAL_OPT_SCROLLBACK_MAX_BYTES),
		CONSTANT(GhosttyTerminalOption, GHOSTTY_TERMINAL_OPT_SCROLLBACK_MAX_LINES),
		CONSTANT(GhosttyTerminalOption, GHOSTTY_TERMINAL_OPT_MODE),
		CONSTANT(GhosttyTerminalData, GHOSTTY_TERMINAL_DATA_COLS),
		CONSTANT(GhosttyTerminalData, GHOSTTY_TERMINAL_DATA_ROWS),
		CONSTANT(GhosttyTerminalData, GHOSTTY_TERMINAL_DATA_CURSOR_X),
		CONSTANT(GhosttyTerminalData, GHOSTTY_TERMINAL_DATA_CURSOR_Y),
		CONSTANT(GhosttyTerminalData, GHOSTTY_TERMINAL_DATA_ACTIVE_SCREEN),
		CONSTANT(GhosttyTerminalData, GHOSTTY_TERMINAL_DATA_KITTY_KEYBOARD_FLAGS),
		CONSTANT(GhosttyTerminalData, GHOSTTY_TERMINAL_DATA_MOUSE_TRACKING),
		CONSTANT(GhosttyTerminalData, GHOSTTY_TERMINAL_DATA_TITLE),
		CONSTANT(GhosttyTerminalData, GHOSTTY_TERMINAL_DATA_COLOR_PALETTE),
		CONSTANT(GhosttyTerminalData, GHOSTTY_TERMINAL_DATA_SCROLLBACK_ROWS),
		CONSTANT(GhosttyTerminalData, GHOSTTY_TERMINAL_DATA_SCROLLBACK_MAX_BYTES),
		CONSTANT(GhosttyTerminalData, GHOSTTY_TERMINAL_DATA_SCROLLBACK_MAX_LINES),
		CONSTANT(GhosttyTerminalData, GHOSTTY_TERMINAL_DATA_MODE),
		CONSTANT(GhosttyTerminalData, GHOSTTY_TERMINAL_DATA_VT_GROUND),
		CONSTANT(GhosttyTerminalScreen, GHOSTTY_TERMINAL_SCREEN_PRIMARY),
		CONSTANT(GhosttyTerminalScreen, GHOSTTY_TERMINAL_SCREEN_ALTERNATE),
		CONSTANT(GhosttyTerminalScrollViewportTag, GHOSTTY_SCROLL_VIEWPORT_TOP),
		CONSTANT(GhosttyTerminalScrollViewportTag, GHOSTTY_SCROLL_VIEWPORT_BOTTOM),
		CONSTANT(GhosttyTerminalScrollViewportTag, GHOSTTY_SCROLL_VIEWPORT_DELTA),
		CONSTANT(GhosttyPointTag, GHOSTTY_POINT_TAG_ACTIVE),
		CONSTANT(GhosttyPointTag, GHOSTTY_POINT_TAG_VIEWPORT),
		CONSTANT(GhosttyPointTag, GHOSTTY_POINT_TAG_SCREEN),
		CONSTANT(GhosttyPointTag, GHOSTTY_POINT_TAG_HISTORY),
		CONSTANT(GhosttyCellData, GHOSTTY_CELL_DATA_CODEPOINT),
		CONSTANT(GhosttyCellData, GHOSTTY_CELL_DATA_WIDE),
		CONSTANT(GhosttyCellData, GHOSTTY_CELL_DATA_HAS_HYPERLINK),
		CONSTANT(GhosttyCellWide, GHOSTTY_CELL_WIDE_NARROW),
		CONSTANT(GhosttyCellWide, GHOSTTY_CELL_WIDE_WIDE),
		CONSTANT(GhosttyCellWide, GHOSTTY_CELL_WIDE_SPACER_TAIL),
		CONSTANT(GhosttyCellWide, GHOSTTY_CELL_WIDE_SPACER_HEAD),
		CONSTANT(GhosttyStyleColorTag, GHOSTTY_STYLE_COLOR_NONE),
		CONSTANT(GhosttyStyleColorTag, GHOSTTY_STYLE_COLOR_PALETTE),
		CONSTANT(GhosttyStyleColorTag, GHOSTTY_STYLE_COLOR_RGB),
		CONSTANT(GhosttySgrUnderline, GHOSTTY_SGR_UNDERLINE_NONE),
		CONSTANT(GhosttySgrUnderline, GHOSTTY_SGR_UNDERLINE_SINGLE),
		CONSTANT(GhosttySgrUnderline, GHOSTTY_SGR_UNDERLINE_DOUBLE),
		CONSTANT(GhosttySgrUnderline, GHOSTTY_SGR_UNDERLINE_CURLY),
		CONSTANT(GhosttySgrUnderline, GHOSTTY_SGR_UNDERLINE_DOTTED),
		CONSTANT(GhosttySgrUnderline, GHOSTTY_SGR_UNDERLINE_DASHED),
		CONSTANT(GhosttyRenderStateData, GHOSTTY_RENDER_STATE_DATA_COLS),
		CONSTANT(GhosttyRenderStateData, GHOSTTY_RENDER_STATE_DATA_ROWS),
		CONSTANT(GhosttyRenderStateData, GHOSTTY_RENDER_STATE_DATA_ROW_ITERATOR),
		CONSTANT(GhosttyRenderStateData, GHOSTTY_RENDER_STATE_DATA_CURSOR_VISUAL_STYLE),
		CONSTANT(GhosttyRenderStateData, GHOSTTY_RENDER_STATE_DATA_CURSOR_VISIBLE),
		CONSTANT(GhosttyRenderStateData, GHOSTTY_RENDER_STATE_DATA_CURSOR_VIEWPORT_HAS_VALUE),
		CONSTANT(GhosttyRenderStateData, GHOSTTY_RENDER_STATE_DATA_CURSOR_VIEWPORT_X),
		CONSTANT(GhosttyRenderStateData, GHOSTTY_RENDER_STATE_DATA_CURSOR_VIEWPORT_Y),
		CONSTANT(GhosttyRenderStateData, GHOSTTY_RENDER_STATE_DATA_CURSOR_VIEWPORT_WIDE_TAIL),
		CONSTANT(GhosttyRenderStateData, GHOSTTY_RENDER_STATE_DATA_COLORS),
		CONSTANT(GhosttyRenderStateCursorVisualStyle, GHOSTTY_RENDER_STATE_CURSOR_VISUAL_STYLE_BAR),
		CONSTANT(GhosttyRenderStateCursorVisualStyle, GHOSTTY_RENDER_STATE_CURSOR_VISUAL_STYLE_BLOCK),
		CONSTANT(GhosttyRenderStateCursorVisualStyle, GHOSTTY_RENDER_STATE_CURSOR_VISUAL_STYLE_UNDERLINE),
		CONSTANT(GhosttyRenderStateCursorVisualStyle, GHOSTTY_RENDER_STATE_CURSOR_VISUAL_STYLE_BLOCK_HOLLOW),
		CONSTANT(GhosttyRenderStateRowData, GHOSTTY_RENDER_STATE_ROW_DATA_CELLS),
		CONSTANT(GhosttyRenderStateRowData, GHOSTTY_RENDER_STATE_ROW_DATA_SELECTION),
		CONSTANT(GhosttyRenderStateRowCellsData, GHOSTTY_RENDER_STATE_ROW_CELLS_DATA_RAW),
		CONSTANT(GhosttyRenderStateRowCellsData, GHOSTTY_RENDER_STATE_ROW_CELLS_DATA_STYLE),
		CONSTANT(GhosttyRenderStateRowCellsData, GHOSTTY_RENDER_STATE_ROW_CELLS_DATA_GRAPHEMES_LEN),
		CONSTANT(GhosttyRenderStateRowCellsData, GHOSTTY_RENDER_STATE_ROW_CELLS_DATA_GRAPHEMES_BUF),
		CONSTANT(GhosttyRenderStateRowCellsData, GHOSTTY_RENDER_STATE_ROW_CELLS_DATA_BG_COLOR),
		CONSTANT(GhosttyRenderStateRowCellsData, GHOSTTY_RENDER_STATE_ROW_CELLS_DATA_FG_COLOR),
		CONSTANT(GhosttyRenderStateRowCellsData, GHOSTTY_RENDER_STATE_ROW_CELLS_DATA_SELECTED),
		CONSTANT(GhosttyRenderStateRowCellsData, GHOSTTY_RENDER_STATE_ROW_CELLS_DATA_HAS_STYLING),
		CONSTANT(GhosttyKeyAction, GHOSTTY_KEY_ACTION_RELEASE),
		CONSTANT(GhosttyKeyAction, GHOSTTY_KEY_ACTION_PRESS),
		CONSTANT(GhosttyKeyAction, GHOSTTY_KEY_ACTION_REPEAT),
		GHOSTTY_KEY_LIST(KEY_CONSTANT) CONSTANT(GhosttyMouseAction, GHOSTTY_MOUSE_ACTION_PRESS),
		CONSTANT(GhosttyMouseAction, GHOSTTY_MOUSE_ACTION_RELEASE),
		CONSTANT(GhosttyMouseAction, GHOSTTY_MOUSE_ACTION_MOTION),
		CONSTANT(GhosttyMouseButton, GHOSTTY_MOUSE_BUTTON_UNKNOWN),
		CONSTANT(GhosttyMouseButton, GHOSTTY_MOUSE_BUTTON_LEFT),
		CONSTANT(GhosttyMouseButton, GHOSTTY_MOUSE_BUTTON_RIGHT),
		CONSTANT(GhosttyMouseButton, GHOSTTY_MOUSE_BUTTON_MIDDLE),
		CONSTANT(GhosttyMouseButton, GHOSTTY_MOUSE_BUTTON_FOUR),
		CONSTANT(GhosttyMouseButton, GHOSTTY_MOUSE_BUTTON_FIVE),
		CONSTANT(GhosttyMouseEncoderOption, GHOSTTY_MOUSE_ENCODER_OPT_SIZE),
		CONSTANT(GhosttyMouseEncoderOption, GHOSTTY_MOUSE_ENCODER_OPT_ANY_BUTTON_PRESSED),
		CONSTANT(GhosttyMouseEncoderOption, GHOSTTY_MOUSE_ENCODER_OPT_TRACK_LAST_CELL),
		CONSTANT(GhosttyFocusEvent, GHOSTTY_FOCUS_GAINED),
		CONSTANT(GhosttyFocusEvent, GHOSTTY_FOCUS_LOST),
		CONSTANT(GhosttySelectionGestureEventType, GHOSTTY_SELECTION_GESTURE_EVENT_TYPE_PRESS),
		CONSTANT(GhosttySelectionGestureEventType, GHOSTTY_SELECTION_GESTURE_EVENT_TYPE_RELEASE),
		CONSTANT(GhosttySelectionGestureEventType, GHOSTTY_SELECTION_GESTURE_EVENT_TYPE_DRAG),
		CONSTANT(GhosttySelectionGestureEventType, GHOSTTY_SELECTION_GESTURE_EVENT_TYPE_AUTOSCROLL_TICK),
		CONSTANT(GhosttySelectionGestureEventOption, GHOSTTY_SELECTION_GESTURE_EVENT_OPT_REF),
		CONSTANT(GhosttySelectionGestureEventOption, GHOSTTY_SELECTION_GESTURE_EVENT_OPT_POSITION),
		CONSTANT(GhosttySelectionGestureEventOption, GHOSTTY_SELECTION_GESTURE_EVENT_OPT_REPEAT_DISTANCE),
		CONSTANT(GhosttySelectionGestureEventOption, GHOSTTY_SELECTION_GESTURE_EVENT_OPT_TIME_NS),
		CONSTANT(GhosttySelectionGestureEventOption, GHOSTTY_SELECTION_GESTURE_EVENT_OPT_REPEAT_INTERVAL_NS),
		CONSTANT(GhosttySelectionGestureEventOption, GHOSTTY_SELECTION_GESTURE_EVENT_OPT_RECTANGLE),
		CONSTANT(GhosttySelectionGestureEventOption, GHOSTTY_SELECTION_GESTURE_EVENT_OPT_GEOMETRY),
		CONSTANT(GhosttySelectionGestureEventOption, GHOSTTY_SELECTION_GESTURE_EVENT_OPT_VIEWPORT),
		CONSTANT(GhosttySelectionGestureData, GHOSTTY_SELECTION_GESTURE_DATA_CLICK_COUNT),
		CONSTANT(GhosttySelectionGestureData, GHOSTTY_SELECTION_GESTURE_DATA_AUTOSCROLL),
		CONSTANT(GhosttySelectionGestureAutoscroll, GHOSTTY_SELECTION_GESTURE_AUTOSCROLL_NONE),
		CONSTANT(GhosttySelectionGestureAutoscroll, GHOSTTY_SELECTION_GESTURE_AUTOSCROLL_UP),
		CONSTANT(GhosttySelectionGestureAutoscroll, GHOSTTY_SELECTION_GESTURE_AUTOSCROLL_DOWN),
		CONSTANT(GhosttyFormatterFormat, GHOSTTY_FORMATTER_FORMAT_PLAIN),
		CONSTANT(GhosttyFormatterFormat, GHOSTTY_FORMATTER_FORMAT_VT),
		CONSTANT(GhosttyFormatterFormat, GHOSTTY_FORMATTER_FORMAT_HTML),
	};
	// Returned by reference to the function-local static, like declared_layouts.
	return CONSTANTS;
}

// Parameterized fixture; each EnumConstant drives one instance of HasTheLibraryValue.
class DeclaredConstant : public ::testing::TestWithParam<EnumConstant> {};

// Checks one constant: its type must be a manifest enum of the same size, and its name, with the
// manifest's prefix for that enum removed, must map to the same value.
TEST_P(DeclaredConstant, HasTheLibraryValue) {
	const EnumConstant &ours = GetParam();
	ASSERT_TRUE(manifest_types().contains(ours.type)) << ours.type;
	const json &theirs = manifest_types().at(ours.type);
	// A constant filed under a struct or alias name in the list fails here.
	ASSERT_EQ(theirs.at("kind"), "enum");
	// The enum's size matters wherever the enum is a struct field or is passed by pointer across
	// the boundary.
	EXPECT_EQ(ours.type_size, theirs.at("size").get<size_t>());
	const std::string prefix = theirs.at("prefix");
	// rfind with position 0 only tests whether the name starts with the prefix. Checking it first
	// keeps the substr below from producing a wrong key.
	ASSERT_EQ(ours.constant.rfind(prefix, 0), 0u) << ours.constant << " lacks the prefix " << prefix;
	// For example, with a prefix of "GHOSTTY_CELL_WIDE_", the constant GHOSTTY_CELL_WIDE_NARROW is
	// looked up as "NARROW" in the manifest's values.
	const std::string name = ours.constant.substr(prefix.size());
	ASSERT_TRUE(theirs.at("values").contains(name)) << ours.constant << " is not a value of " << ours.type;
	EXPECT_EQ(ours.value, theirs.at("values").at(name).get<long long>());
}

// Test names come from the constant's full spelling, which is unique across the list.
INSTANTIATE_TEST_SUITE_P(EveryConstant, DeclaredConstant, ::testing::ValuesIn(declared_constants()),
		[](const ::testing::TestParamInfo<EnumConstant> &p_info) { return p_info.param.constant; });

// Keeps declared_constants complete for the enumerators written in the header as "NAME =
// literal,". GhosttyKey entries come from the X-macro, so they are left out of the tested set; the
// next test checks the key list by count.
TEST(DeclaredConstants, CoverEveryConstantOfTheHeader) {
	const std::string header = test::read_text_file(CORVANE_VT_HEADER);
	// Matches only an enumerator that starts its own indented line and whose value is a plain
	// decimal literal followed by a comma. Its name is captured.
	std::set<std::string> declared = test::matches_of(header, R"(\n\s+(GHOSTTY_[A-Z0-9_]+) = -?\d+,)");
	std::set<std::string> tested;
	for (const EnumConstant &constant : declared_constants()) {
		if (constant.type != "GhosttyKey") {
			tested.insert(constant.constant);
		}
	}
	EXPECT_EQ(declared, tested);
}

// The key list is only counted here. Each key's value is compared separately through the
// DeclaredConstant instances that KEY_CONSTANT generated.
TEST(DeclaredConstants, KeyListHasEveryKeyOfTheLibrary) {
	size_t ours = 0;
// Each list entry expands to one increment, so ours ends equal to the number of keys in
// GHOSTTY_KEY_LIST.
#define COUNT_KEY(name) ++ours;
	GHOSTTY_KEY_LIST(COUNT_KEY)
#undef COUNT_KEY
	size_t theirs = 0;
	for (const auto &[name, value] : manifest_types().at("GhosttyKey").at("values").items()) {
		// The manifest's MAX_VALUE entry is not counted, so the list is expected not to carry it.
		if (name != "MAX_VALUE") {
			++theirs;
		}
	}
	EXPECT_EQ(ours, theirs);
}

} // namespace
} // namespace corvane
