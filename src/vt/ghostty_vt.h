/*
 * Declarations of the libghostty-vt functions, types and constants corvane
 * uses, written for the library that scripts/setup installs (ghostty
 * revision 6467b1dab, as bundled by pyghostty 0.1.3). The library ships no
 * header, so only what corvane calls is declared here; tests/vt checks every
 * struct below against the library's own type manifest (ghostty_type_json)
 * and every listed symbol against its exports (ghostty_symbols.txt).
 *
 * All functions report a GhosttyResult unless noted. Handles are opaque
 * pointers; every object made by a *_new function is freed by its *_free.
 * The allocator parameters are always passed as NULL (the library's default).
 */
#ifndef CORVANE_VT_GHOSTTY_VT_H
#define CORVANE_VT_GHOSTTY_VT_H
/* The library's own names, kept as it spells them. */
/* NOLINTBEGIN(readability-identifier-naming) */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

/* The library's enums are C ints; fix that in C++ so the sizes always agree. */
#ifdef __cplusplus
#define CORVANE_VT_ENUM : int
extern "C" {
#else
#define CORVANE_VT_ENUM
#endif

/* ---- Results and common values ------------------------------------------ */

typedef enum CORVANE_VT_ENUM {
  GHOSTTY_SUCCESS = 0,
  GHOSTTY_OUT_OF_MEMORY = -1,
  GHOSTTY_INVALID_VALUE = -2,
  GHOSTTY_OUT_OF_SPACE = -3,
  GHOSTTY_NO_VALUE = -4,
} GhosttyResult;

/* Only ever passed as NULL: the library then uses its default allocator. */
typedef struct GhosttyAllocator GhosttyAllocator;

typedef struct {
  const uint8_t* ptr;
  size_t len;
} GhosttyString;

/* Pixel position on the drawn surface, (0, 0) at its top-left corner. */
typedef struct {
  double x;
  double y;
} GhosttySurfacePosition;

typedef struct {
  uint8_t r;
  uint8_t g;
  uint8_t b;
} GhosttyColorRgb;

typedef uint8_t GhosttyColorPaletteIndex;

/* Frees a buffer the library allocated (formatter output). NULL is a no-op. */
void ghostty_free(const GhosttyAllocator* allocator, uint8_t* ptr, size_t len);

/* The library's JSON manifest of its C types; valid for the whole process. */
const char* ghostty_type_json(void);

/* ---- Build information ---------------------------------------------------- */

typedef enum CORVANE_VT_ENUM {
  GHOSTTY_BUILD_INFO_SIMD = 1,              /* bool */
  GHOSTTY_BUILD_INFO_KITTY_GRAPHICS = 2,    /* bool */
  GHOSTTY_BUILD_INFO_TMUX_CONTROL_MODE = 3, /* bool */
  GHOSTTY_BUILD_INFO_OPTIMIZE = 4,          /* int: 0 debug .. 3 release-fast */
  GHOSTTY_BUILD_INFO_VERSION_STRING = 5,    /* GhosttyString */
  GHOSTTY_BUILD_INFO_VERSION_MAJOR = 6,     /* size_t */
  GHOSTTY_BUILD_INFO_VERSION_MINOR = 7,     /* size_t */
  GHOSTTY_BUILD_INFO_VERSION_PATCH = 8,     /* size_t */
} GhosttyBuildInfo;

GhosttyResult ghostty_build_info(GhosttyBuildInfo data, void* out);

/* ---- Terminal --------------------------------------------------------------- */

typedef struct GhosttyTerminalImpl* GhosttyTerminal;

/* A mode number with the ANSI flag in bit 15 (clear for DEC private modes). */
typedef uint16_t GhosttyMode;

typedef struct {
  GhosttyMode mode;
  bool value;
} GhosttyTerminalModeConfig;

typedef enum CORVANE_VT_ENUM {
  GHOSTTY_COLOR_SCHEME_LIGHT = 0,
  GHOSTTY_COLOR_SCHEME_DARK = 1,
} GhosttyColorScheme;

typedef struct {
  uint16_t conformance_level;
  uint16_t features[64];
  size_t num_features;
} GhosttyDeviceAttributesPrimary;

typedef struct {
  uint16_t device_type;
  uint16_t firmware_version;
  uint16_t rom_cartridge;
} GhosttyDeviceAttributesSecondary;

typedef struct {
  uint32_t unit_id;
} GhosttyDeviceAttributesTertiary;

typedef struct {
  GhosttyDeviceAttributesPrimary primary;
  GhosttyDeviceAttributesSecondary secondary;
  GhosttyDeviceAttributesTertiary tertiary;
} GhosttyDeviceAttributes;

typedef struct {
  uint16_t rows;
  uint16_t columns;
  uint32_t cell_width;
  uint32_t cell_height;
} GhosttySizeReportSize;

/* Callbacks ("effects"); each receives the user data set with option 0. */
typedef void (*GhosttyTerminalWritePtyFn)(GhosttyTerminal terminal, void* userdata,
                                          const uint8_t* data, size_t len);
typedef void (*GhosttyTerminalBellFn)(GhosttyTerminal terminal, void* userdata);
typedef GhosttyString (*GhosttyTerminalXtversionFn)(GhosttyTerminal terminal, void* userdata);
typedef bool (*GhosttyTerminalSizeFn)(GhosttyTerminal terminal, void* userdata,
                                      GhosttySizeReportSize* out_size);
typedef bool (*GhosttyTerminalColorSchemeFn)(GhosttyTerminal terminal, void* userdata,
                                             GhosttyColorScheme* out_scheme);
typedef bool (*GhosttyTerminalDeviceAttributesFn)(GhosttyTerminal terminal, void* userdata,
                                                  GhosttyDeviceAttributes* out_attrs);

/* Options for ghostty_terminal_set; callbacks are passed as the value itself,
 * everything else through a pointer. */
typedef enum CORVANE_VT_ENUM {
  GHOSTTY_TERMINAL_OPT_USERDATA = 0,          /* void* */
  GHOSTTY_TERMINAL_OPT_WRITE_PTY = 1,         /* GhosttyTerminalWritePtyFn */
  GHOSTTY_TERMINAL_OPT_BELL = 2,              /* GhosttyTerminalBellFn */
  GHOSTTY_TERMINAL_OPT_XTVERSION = 4,         /* GhosttyTerminalXtversionFn */
  GHOSTTY_TERMINAL_OPT_SIZE = 6,              /* GhosttyTerminalSizeFn */
  GHOSTTY_TERMINAL_OPT_COLOR_SCHEME = 7,      /* GhosttyTerminalColorSchemeFn */
  GHOSTTY_TERMINAL_OPT_DEVICE_ATTRIBUTES = 8, /* GhosttyTerminalDeviceAttributesFn */
  GHOSTTY_TERMINAL_OPT_COLOR_FOREGROUND = 11, /* const GhosttyColorRgb* */
  GHOSTTY_TERMINAL_OPT_COLOR_BACKGROUND = 12, /* const GhosttyColorRgb* */
  GHOSTTY_TERMINAL_OPT_COLOR_CURSOR = 13,     /* const GhosttyColorRgb* */
  GHOSTTY_TERMINAL_OPT_COLOR_PALETTE = 14,    /* const GhosttyColorRgb[256] */
  GHOSTTY_TERMINAL_OPT_SELECTION = 21,        /* const GhosttySelection*, NULL clears */
  GHOSTTY_TERMINAL_OPT_SCROLLBACK_MAX_BYTES = 27, /* const size_t*, NULL removes the limit */
  GHOSTTY_TERMINAL_OPT_SCROLLBACK_MAX_LINES = 28, /* const size_t* */
  GHOSTTY_TERMINAL_OPT_MODE = 34, /* const GhosttyTerminalModeConfig*: sets the mode's current value */
} GhosttyTerminalOption;

/* Values for ghostty_terminal_get, with the type `out` points to. */
typedef enum CORVANE_VT_ENUM {
  GHOSTTY_TERMINAL_DATA_COLS = 1,             /* uint16_t */
  GHOSTTY_TERMINAL_DATA_ROWS = 2,             /* uint16_t */
  GHOSTTY_TERMINAL_DATA_CURSOR_X = 3,         /* uint16_t */
  GHOSTTY_TERMINAL_DATA_CURSOR_Y = 4,         /* uint16_t */
  GHOSTTY_TERMINAL_DATA_ACTIVE_SCREEN = 6,    /* GhosttyTerminalScreen */
  GHOSTTY_TERMINAL_DATA_KITTY_KEYBOARD_FLAGS = 8, /* uint8_t, the active screen's; 0 when off */
  GHOSTTY_TERMINAL_DATA_MOUSE_TRACKING = 11,  /* bool */
  GHOSTTY_TERMINAL_DATA_TITLE = 12,           /* GhosttyString, owned by the terminal */
  GHOSTTY_TERMINAL_DATA_SCROLLBACK_ROWS = 15, /* size_t, rows kept above the active area */
  GHOSTTY_TERMINAL_DATA_COLOR_PALETTE = 21,   /* GhosttyColorRgb[256] */
  GHOSTTY_TERMINAL_DATA_SCROLLBACK_MAX_BYTES = 34, /* size_t, 0 when unlimited */
  GHOSTTY_TERMINAL_DATA_SCROLLBACK_MAX_LINES = 35, /* size_t */
  GHOSTTY_TERMINAL_DATA_MODE = 37,            /* GhosttyTerminalModeConfig, mode filled in */
  GHOSTTY_TERMINAL_DATA_VT_GROUND = 38,       /* bool: the parser is in no sequence (UTF-8 too) */
} GhosttyTerminalData;

typedef enum CORVANE_VT_ENUM {
  GHOSTTY_TERMINAL_SCREEN_PRIMARY = 0,
  GHOSTTY_TERMINAL_SCREEN_ALTERNATE = 1,
} GhosttyTerminalScreen;

typedef enum CORVANE_VT_ENUM {
  GHOSTTY_SCROLL_VIEWPORT_TOP = 0,
  GHOSTTY_SCROLL_VIEWPORT_BOTTOM = 1,
  GHOSTTY_SCROLL_VIEWPORT_DELTA = 2, /* value.delta rows, up is negative */
} GhosttyTerminalScrollViewportTag;

typedef union {
  intptr_t delta;
  size_t row; /* absolute row, a tag this file does not use */
  uint64_t _padding[2];
} GhosttyTerminalScrollViewportValue;

typedef struct {
  GhosttyTerminalScrollViewportTag tag;
  GhosttyTerminalScrollViewportValue value;
} GhosttyTerminalScrollViewport;

GhosttyResult ghostty_terminal_new(const GhosttyAllocator* allocator, GhosttyTerminal* terminal,
                                   uint16_t cols, uint16_t rows);
void ghostty_terminal_free(GhosttyTerminal terminal);
GhosttyResult ghostty_terminal_resize(GhosttyTerminal terminal, uint16_t cols, uint16_t rows,
                                      uint32_t cell_width_px, uint32_t cell_height_px);
GhosttyResult ghostty_terminal_set(GhosttyTerminal terminal, GhosttyTerminalOption option,
                                   const void* value);
GhosttyResult ghostty_terminal_get(GhosttyTerminal terminal, GhosttyTerminalData data, void* out);
/* Feeds the shell's output; never fails. Callbacks run inside this call. */
void ghostty_terminal_vt_write(GhosttyTerminal terminal, const uint8_t* data, size_t len);
void ghostty_terminal_scroll_viewport(GhosttyTerminal terminal,
                                      GhosttyTerminalScrollViewport behavior);

/* ---- Grid points and references ----------------------------------------- */

typedef struct {
  uint16_t x;
  uint32_t y;
} GhosttyPointCoordinate;

typedef enum CORVANE_VT_ENUM {
  GHOSTTY_POINT_TAG_ACTIVE = 0,
  GHOSTTY_POINT_TAG_VIEWPORT = 1,
  GHOSTTY_POINT_TAG_SCREEN = 2,
  GHOSTTY_POINT_TAG_HISTORY = 3,
} GhosttyPointTag;

typedef union {
  GhosttyPointCoordinate coordinate;
  uint64_t _padding[2];
} GhosttyPointValue;

typedef struct {
  GhosttyPointTag tag;
  GhosttyPointValue value;
} GhosttyPoint;

/* A snapshot reference to one cell; valid until the terminal next changes. */
typedef struct {
  size_t size;
  void* node;
  uint16_t x;
  uint16_t y;
} GhosttyGridRef;

GhosttyResult ghostty_terminal_grid_ref(GhosttyTerminal terminal, GhosttyPoint point,
                                        GhosttyGridRef* out_ref);

/* ---- Cells and styles --------------------------------------------------- */

/* A packed cell value; read its fields with ghostty_cell_get. */
typedef uint64_t GhosttyCell;

typedef enum CORVANE_VT_ENUM {
  GHOSTTY_CELL_DATA_CODEPOINT = 1, /* uint32_t */
  GHOSTTY_CELL_DATA_WIDE = 3,      /* GhosttyCellWide */
  GHOSTTY_CELL_DATA_HAS_HYPERLINK = 7, /* bool */
} GhosttyCellData;

typedef enum CORVANE_VT_ENUM {
  GHOSTTY_CELL_WIDE_NARROW = 0,
  GHOSTTY_CELL_WIDE_WIDE = 1,
  GHOSTTY_CELL_WIDE_SPACER_TAIL = 2,
  GHOSTTY_CELL_WIDE_SPACER_HEAD = 3,
} GhosttyCellWide;

GhosttyResult ghostty_cell_get(GhosttyCell cell, GhosttyCellData data, void* out);

typedef enum CORVANE_VT_ENUM {
  GHOSTTY_STYLE_COLOR_NONE = 0,
  GHOSTTY_STYLE_COLOR_PALETTE = 1,
  GHOSTTY_STYLE_COLOR_RGB = 2,
} GhosttyStyleColorTag;

typedef union {
  GhosttyColorPaletteIndex palette;
  GhosttyColorRgb rgb;
  uint64_t _padding;
} GhosttyStyleColorValue;

typedef struct {
  GhosttyStyleColorTag tag;
  GhosttyStyleColorValue value;
} GhosttyStyleColor;

typedef enum CORVANE_VT_ENUM {
  GHOSTTY_SGR_UNDERLINE_NONE = 0,
  GHOSTTY_SGR_UNDERLINE_SINGLE = 1,
  GHOSTTY_SGR_UNDERLINE_DOUBLE = 2,
  GHOSTTY_SGR_UNDERLINE_CURLY = 3,
  GHOSTTY_SGR_UNDERLINE_DOTTED = 4,
  GHOSTTY_SGR_UNDERLINE_DASHED = 5,
} GhosttySgrUnderline;

/* Sized record: set `size` to sizeof(GhosttyStyle) before a query. */
typedef struct {
  size_t size;
  GhosttyStyleColor fg_color;
  GhosttyStyleColor bg_color;
  GhosttyStyleColor underline_color;
  bool bold;
  bool italic;
  bool faint;
  bool blink;
  bool inverse;
  bool invisible;
  bool strikethrough;
  bool overline;
  int underline; /* GhosttySgrUnderline */
} GhosttyStyle;

/* ---- Render state ----------------------------------------------------------- */

typedef struct GhosttyRenderStateImpl* GhosttyRenderState;
typedef struct GhosttyRenderStateRowIteratorImpl* GhosttyRenderStateRowIterator;
typedef struct GhosttyRenderStateRowCellsImpl* GhosttyRenderStateRowCells;

typedef enum CORVANE_VT_ENUM {
  GHOSTTY_RENDER_STATE_DATA_COLS = 1,                     /* uint16_t */
  GHOSTTY_RENDER_STATE_DATA_ROWS = 2,                     /* uint16_t */
  GHOSTTY_RENDER_STATE_DATA_ROW_ITERATOR = 4,             /* GhosttyRenderStateRowIterator */
  GHOSTTY_RENDER_STATE_DATA_CURSOR_VISUAL_STYLE = 10,     /* GhosttyRenderStateCursorVisualStyle */
  GHOSTTY_RENDER_STATE_DATA_CURSOR_VISIBLE = 11,          /* bool */
  GHOSTTY_RENDER_STATE_DATA_CURSOR_VIEWPORT_HAS_VALUE = 14, /* bool */
  GHOSTTY_RENDER_STATE_DATA_CURSOR_VIEWPORT_X = 15,       /* uint16_t */
  GHOSTTY_RENDER_STATE_DATA_CURSOR_VIEWPORT_Y = 16,       /* uint16_t */
  GHOSTTY_RENDER_STATE_DATA_CURSOR_VIEWPORT_WIDE_TAIL = 17, /* bool */
  GHOSTTY_RENDER_STATE_DATA_COLORS = 19,                  /* GhosttyRenderStateColors (sized) */
} GhosttyRenderStateData;

typedef enum CORVANE_VT_ENUM {
  GHOSTTY_RENDER_STATE_CURSOR_VISUAL_STYLE_BAR = 0,
  GHOSTTY_RENDER_STATE_CURSOR_VISUAL_STYLE_BLOCK = 1,
  GHOSTTY_RENDER_STATE_CURSOR_VISUAL_STYLE_UNDERLINE = 2,
  GHOSTTY_RENDER_STATE_CURSOR_VISUAL_STYLE_BLOCK_HOLLOW = 3,
} GhosttyRenderStateCursorVisualStyle;

typedef enum CORVANE_VT_ENUM {
  GHOSTTY_RENDER_STATE_ROW_DATA_CELLS = 3,     /* GhosttyRenderStateRowCells to fill */
  GHOSTTY_RENDER_STATE_ROW_DATA_SELECTION = 4, /* GhosttyRenderStateRowSelection (sized) */
} GhosttyRenderStateRowData;

typedef enum CORVANE_VT_ENUM {
  GHOSTTY_RENDER_STATE_ROW_CELLS_DATA_RAW = 1,            /* GhosttyCell */
  GHOSTTY_RENDER_STATE_ROW_CELLS_DATA_STYLE = 2,          /* GhosttyStyle (sized) */
  GHOSTTY_RENDER_STATE_ROW_CELLS_DATA_GRAPHEMES_LEN = 3,  /* uint32_t */
  GHOSTTY_RENDER_STATE_ROW_CELLS_DATA_GRAPHEMES_BUF = 4,  /* uint32_t[graphemes_len] */
  GHOSTTY_RENDER_STATE_ROW_CELLS_DATA_BG_COLOR = 5,       /* GhosttyColorRgb */
  GHOSTTY_RENDER_STATE_ROW_CELLS_DATA_FG_COLOR = 6,       /* GhosttyColorRgb */
  GHOSTTY_RENDER_STATE_ROW_CELLS_DATA_SELECTED = 7,       /* bool */
  GHOSTTY_RENDER_STATE_ROW_CELLS_DATA_HAS_STYLING = 8,    /* bool */
} GhosttyRenderStateRowCellsData;

/* Inclusive selected column span of one row; NO_VALUE when none. */
typedef struct {
  size_t size;
  uint16_t start_x;
  uint16_t end_x;
} GhosttyRenderStateRowSelection;

typedef struct {
  size_t size;
  GhosttyColorRgb background;
  GhosttyColorRgb foreground;
  GhosttyColorRgb cursor; /* meaningful only when cursor_has_value */
  bool cursor_has_value;
  GhosttyColorRgb palette[256];
} GhosttyRenderStateColors;

GhosttyResult ghostty_render_state_new(const GhosttyAllocator* allocator,
                                       GhosttyRenderState* state);
void ghostty_render_state_free(GhosttyRenderState state);
GhosttyResult ghostty_render_state_update(GhosttyRenderState state, GhosttyTerminal terminal);
GhosttyResult ghostty_render_state_get(GhosttyRenderState state, GhosttyRenderStateData data,
                                       void* out);

GhosttyResult ghostty_render_state_row_iterator_new(const GhosttyAllocator* allocator,
                                                    GhosttyRenderStateRowIterator* out_iterator);
void ghostty_render_state_row_iterator_free(GhosttyRenderStateRowIterator iterator);
bool ghostty_render_state_row_iterator_next(GhosttyRenderStateRowIterator iterator);
GhosttyResult ghostty_render_state_row_get(GhosttyRenderStateRowIterator iterator,
                                           GhosttyRenderStateRowData data, void* out);

GhosttyResult ghostty_render_state_row_cells_new(const GhosttyAllocator* allocator,
                                                 GhosttyRenderStateRowCells* out_cells);
void ghostty_render_state_row_cells_free(GhosttyRenderStateRowCells cells);
bool ghostty_render_state_row_cells_next(GhosttyRenderStateRowCells cells);
GhosttyResult ghostty_render_state_row_cells_get(GhosttyRenderStateRowCells cells,
                                                 GhosttyRenderStateRowCellsData data, void* out);

/* ---- Keys ----------------------------------------------------------------- */

typedef struct GhosttyKeyEventImpl* GhosttyKeyEvent;
typedef struct GhosttyKeyEncoderImpl* GhosttyKeyEncoder;

typedef enum CORVANE_VT_ENUM {
  GHOSTTY_KEY_ACTION_RELEASE = 0,
  GHOSTTY_KEY_ACTION_PRESS = 1,
  GHOSTTY_KEY_ACTION_REPEAT = 2,
} GhosttyKeyAction;

/* Modifier bits: Shift 1, Ctrl 2, Alt 4, Super/Meta 8. */
typedef uint16_t GhosttyMods;
#define GHOSTTY_MODS_SHIFT ((GhosttyMods)1)
#define GHOSTTY_MODS_CTRL ((GhosttyMods)2)
#define GHOSTTY_MODS_ALT ((GhosttyMods)4)
#define GHOSTTY_MODS_SUPER ((GhosttyMods)8)

/* The library's physical key numbers, in its order (the first is 0). */
#define GHOSTTY_KEY_LIST(ENTRY)                                                          \
  ENTRY(UNIDENTIFIED) ENTRY(BACKQUOTE) ENTRY(BACKSLASH) ENTRY(BRACKET_LEFT)              \
  ENTRY(BRACKET_RIGHT) ENTRY(COMMA) ENTRY(DIGIT_0) ENTRY(DIGIT_1) ENTRY(DIGIT_2)         \
  ENTRY(DIGIT_3) ENTRY(DIGIT_4) ENTRY(DIGIT_5) ENTRY(DIGIT_6) ENTRY(DIGIT_7)             \
  ENTRY(DIGIT_8) ENTRY(DIGIT_9) ENTRY(EQUAL) ENTRY(INTL_BACKSLASH) ENTRY(INTL_RO)        \
  ENTRY(INTL_YEN) ENTRY(A) ENTRY(B) ENTRY(C) ENTRY(D) ENTRY(E) ENTRY(F) ENTRY(G)         \
  ENTRY(H) ENTRY(I) ENTRY(J) ENTRY(K) ENTRY(L) ENTRY(M) ENTRY(N) ENTRY(O) ENTRY(P)       \
  ENTRY(Q) ENTRY(R) ENTRY(S) ENTRY(T) ENTRY(U) ENTRY(V) ENTRY(W) ENTRY(X) ENTRY(Y)       \
  ENTRY(Z) ENTRY(MINUS) ENTRY(PERIOD) ENTRY(QUOTE) ENTRY(SEMICOLON) ENTRY(SLASH)         \
  ENTRY(ALT_LEFT) ENTRY(ALT_RIGHT) ENTRY(BACKSPACE) ENTRY(CAPS_LOCK)                     \
  ENTRY(CONTEXT_MENU) ENTRY(CONTROL_LEFT) ENTRY(CONTROL_RIGHT) ENTRY(ENTER)              \
  ENTRY(META_LEFT) ENTRY(META_RIGHT) ENTRY(SHIFT_LEFT) ENTRY(SHIFT_RIGHT)                \
  ENTRY(SPACE) ENTRY(TAB) ENTRY(CONVERT) ENTRY(KANA_MODE) ENTRY(NON_CONVERT)             \
  ENTRY(DELETE) ENTRY(END) ENTRY(HELP) ENTRY(HOME) ENTRY(INSERT) ENTRY(PAGE_DOWN)        \
  ENTRY(PAGE_UP) ENTRY(ARROW_DOWN) ENTRY(ARROW_LEFT) ENTRY(ARROW_RIGHT)                  \
  ENTRY(ARROW_UP) ENTRY(NUM_LOCK) ENTRY(NUMPAD_0) ENTRY(NUMPAD_1) ENTRY(NUMPAD_2)        \
  ENTRY(NUMPAD_3) ENTRY(NUMPAD_4) ENTRY(NUMPAD_5) ENTRY(NUMPAD_6) ENTRY(NUMPAD_7)        \
  ENTRY(NUMPAD_8) ENTRY(NUMPAD_9) ENTRY(NUMPAD_ADD) ENTRY(NUMPAD_BACKSPACE)              \
  ENTRY(NUMPAD_CLEAR) ENTRY(NUMPAD_CLEAR_ENTRY) ENTRY(NUMPAD_COMMA)                      \
  ENTRY(NUMPAD_DECIMAL) ENTRY(NUMPAD_DIVIDE) ENTRY(NUMPAD_ENTER) ENTRY(NUMPAD_EQUAL)     \
  ENTRY(NUMPAD_MEMORY_ADD) ENTRY(NUMPAD_MEMORY_CLEAR) ENTRY(NUMPAD_MEMORY_RECALL)        \
  ENTRY(NUMPAD_MEMORY_STORE) ENTRY(NUMPAD_MEMORY_SUBTRACT) ENTRY(NUMPAD_MULTIPLY)        \
  ENTRY(NUMPAD_PAREN_LEFT) ENTRY(NUMPAD_PAREN_RIGHT) ENTRY(NUMPAD_SUBTRACT)              \
  ENTRY(NUMPAD_SEPARATOR) ENTRY(NUMPAD_UP) ENTRY(NUMPAD_DOWN) ENTRY(NUMPAD_RIGHT)        \
  ENTRY(NUMPAD_LEFT) ENTRY(NUMPAD_BEGIN) ENTRY(NUMPAD_HOME) ENTRY(NUMPAD_END)            \
  ENTRY(NUMPAD_INSERT) ENTRY(NUMPAD_DELETE) ENTRY(NUMPAD_PAGE_UP)                        \
  ENTRY(NUMPAD_PAGE_DOWN) ENTRY(ESCAPE) ENTRY(F1) ENTRY(F2) ENTRY(F3) ENTRY(F4)          \
  ENTRY(F5) ENTRY(F6) ENTRY(F7) ENTRY(F8) ENTRY(F9) ENTRY(F10) ENTRY(F11) ENTRY(F12)     \
  ENTRY(F13) ENTRY(F14) ENTRY(F15) ENTRY(F16) ENTRY(F17) ENTRY(F18) ENTRY(F19)           \
  ENTRY(F20) ENTRY(F21) ENTRY(F22) ENTRY(F23) ENTRY(F24) ENTRY(F25) ENTRY(FN)            \
  ENTRY(FN_LOCK) ENTRY(PRINT_SCREEN) ENTRY(SCROLL_LOCK) ENTRY(PAUSE)                     \
  ENTRY(BROWSER_BACK) ENTRY(BROWSER_FAVORITES) ENTRY(BROWSER_FORWARD)                    \
  ENTRY(BROWSER_HOME) ENTRY(BROWSER_REFRESH) ENTRY(BROWSER_SEARCH)                       \
  ENTRY(BROWSER_STOP) ENTRY(EJECT) ENTRY(LAUNCH_APP_1) ENTRY(LAUNCH_APP_2)               \
  ENTRY(LAUNCH_MAIL) ENTRY(MEDIA_PLAY_PAUSE) ENTRY(MEDIA_SELECT) ENTRY(MEDIA_STOP)       \
  ENTRY(MEDIA_TRACK_NEXT) ENTRY(MEDIA_TRACK_PREVIOUS) ENTRY(POWER) ENTRY(SLEEP)          \
  ENTRY(AUDIO_VOLUME_DOWN) ENTRY(AUDIO_VOLUME_MUTE) ENTRY(AUDIO_VOLUME_UP)               \
  ENTRY(WAKE_UP) ENTRY(COPY) ENTRY(CUT) ENTRY(PASTE)

#define CORVANE_VT_KEY_ENUMERATOR(name) GHOSTTY_KEY_##name,
typedef enum CORVANE_VT_ENUM { GHOSTTY_KEY_LIST(CORVANE_VT_KEY_ENUMERATOR) } GhosttyKey;
#undef CORVANE_VT_KEY_ENUMERATOR

GhosttyResult ghostty_key_event_new(const GhosttyAllocator* allocator, GhosttyKeyEvent* event);
void ghostty_key_event_free(GhosttyKeyEvent event);
void ghostty_key_event_set_action(GhosttyKeyEvent event, GhosttyKeyAction action);
void ghostty_key_event_set_key(GhosttyKeyEvent event, GhosttyKey key);
GhosttyKey ghostty_key_event_get_key(GhosttyKeyEvent event);
void ghostty_key_event_set_mods(GhosttyKeyEvent event, GhosttyMods mods);
void ghostty_key_event_set_consumed_mods(GhosttyKeyEvent event, GhosttyMods consumed_mods);
void ghostty_key_event_set_unshifted_codepoint(GhosttyKeyEvent event, uint32_t codepoint);
/* The event only borrows the text: it must outlive every use of the event. */
void ghostty_key_event_set_utf8(GhosttyKeyEvent event, const char* utf8, size_t len);
const char* ghostty_key_event_get_utf8(GhosttyKeyEvent event, size_t* len);

GhosttyResult ghostty_key_encoder_new(const GhosttyAllocator* allocator,
                                      GhosttyKeyEncoder* encoder);
void ghostty_key_encoder_free(GhosttyKeyEncoder encoder);
/* Copies cursor-key, keypad and keyboard-protocol modes from the terminal. */
void ghostty_key_encoder_setopt_from_terminal(GhosttyKeyEncoder encoder, GhosttyTerminal terminal);
/* OUT_OF_SPACE reports the size needed in out_len. */
GhosttyResult ghostty_key_encoder_encode(GhosttyKeyEncoder encoder, GhosttyKeyEvent event,
                                         char* out_buf, size_t out_buf_size, size_t* out_len);

/* ---- Mouse ---------------------------------------------------------------- */

typedef struct GhosttyMouseEventImpl* GhosttyMouseEvent;
typedef struct GhosttyMouseEncoderImpl* GhosttyMouseEncoder;

typedef enum CORVANE_VT_ENUM {
  GHOSTTY_MOUSE_ACTION_PRESS = 0,
  GHOSTTY_MOUSE_ACTION_RELEASE = 1,
  GHOSTTY_MOUSE_ACTION_MOTION = 2,
} GhosttyMouseAction;

typedef enum CORVANE_VT_ENUM {
  GHOSTTY_MOUSE_BUTTON_UNKNOWN = 0,
  GHOSTTY_MOUSE_BUTTON_LEFT = 1,
  GHOSTTY_MOUSE_BUTTON_RIGHT = 2,
  GHOSTTY_MOUSE_BUTTON_MIDDLE = 3,
  GHOSTTY_MOUSE_BUTTON_FOUR = 4, /* wheel up */
  GHOSTTY_MOUSE_BUTTON_FIVE = 5, /* wheel down */
} GhosttyMouseButton;

typedef struct {
  float x;
  float y;
} GhosttyMousePosition;

/* Surface and cell geometry for the mouse encoder (sized record). */
typedef struct {
  size_t size;
  uint32_t screen_width;
  uint32_t screen_height;
  uint32_t cell_width;
  uint32_t cell_height;
  uint32_t padding_top;
  uint32_t padding_bottom;
  uint32_t padding_right;
  uint32_t padding_left;
} GhosttyMouseEncoderSize;

typedef enum CORVANE_VT_ENUM {
  GHOSTTY_MOUSE_ENCODER_OPT_SIZE = 2,               /* const GhosttyMouseEncoderSize* */
  GHOSTTY_MOUSE_ENCODER_OPT_ANY_BUTTON_PRESSED = 3, /* const bool* */
  GHOSTTY_MOUSE_ENCODER_OPT_TRACK_LAST_CELL = 4,    /* const bool* */
} GhosttyMouseEncoderOption;

GhosttyResult ghostty_mouse_event_new(const GhosttyAllocator* allocator, GhosttyMouseEvent* event);
void ghostty_mouse_event_free(GhosttyMouseEvent event);
void ghostty_mouse_event_set_action(GhosttyMouseEvent event, GhosttyMouseAction action);
void ghostty_mouse_event_set_button(GhosttyMouseEvent event, GhosttyMouseButton button);
void ghostty_mouse_event_clear_button(GhosttyMouseEvent event);
bool ghostty_mouse_event_get_button(GhosttyMouseEvent event, GhosttyMouseButton* out_button);
void ghostty_mouse_event_set_mods(GhosttyMouseEvent event, GhosttyMods mods);
void ghostty_mouse_event_set_position(GhosttyMouseEvent event, GhosttyMousePosition position);

GhosttyResult ghostty_mouse_encoder_new(const GhosttyAllocator* allocator,
                                        GhosttyMouseEncoder* encoder);
void ghostty_mouse_encoder_free(GhosttyMouseEncoder encoder);
void ghostty_mouse_encoder_setopt(GhosttyMouseEncoder encoder, GhosttyMouseEncoderOption option,
                                  const void* value);
/* Copies the tracking mode and report format from the terminal. */
void ghostty_mouse_encoder_setopt_from_terminal(GhosttyMouseEncoder encoder,
                                                GhosttyTerminal terminal);
GhosttyResult ghostty_mouse_encoder_encode(GhosttyMouseEncoder encoder, GhosttyMouseEvent event,
                                           char* out_buf, size_t out_buf_size, size_t* out_len);

/* ---- Focus and paste encoding --------------------------------------------- */

typedef enum CORVANE_VT_ENUM {
  GHOSTTY_FOCUS_GAINED = 0,
  GHOSTTY_FOCUS_LOST = 1,
} GhosttyFocusEvent;

GhosttyResult ghostty_focus_encode(GhosttyFocusEvent event, char* buf, size_t buf_len,
                                   size_t* out_written);
/* Rewrites `data` in place (unsafe control bytes become spaces). */
GhosttyResult ghostty_paste_encode(char* data, size_t data_len, bool bracketed, char* buf,
                                   size_t buf_len, size_t* out_written);

/* ---- Selection -------------------------------------------------------------- */

typedef struct {
  size_t size;
  GhosttyGridRef start;
  GhosttyGridRef end;
  bool rectangle;
} GhosttySelection;

/* Gesture tracker: turns press, drag, release and autoscroll events into
 * selections, counting multi-clicks itself. */
typedef struct GhosttySelectionGestureImpl* GhosttySelectionGesture;
/* A reusable gesture event of one fixed type. */
typedef struct GhosttySelectionGestureEventImpl* GhosttySelectionGestureEvent;

typedef enum CORVANE_VT_ENUM {
  GHOSTTY_SELECTION_GESTURE_EVENT_TYPE_PRESS = 0,
  GHOSTTY_SELECTION_GESTURE_EVENT_TYPE_RELEASE = 1,
  GHOSTTY_SELECTION_GESTURE_EVENT_TYPE_DRAG = 2,
  GHOSTTY_SELECTION_GESTURE_EVENT_TYPE_AUTOSCROLL_TICK = 3,
} GhosttySelectionGestureEventType;

typedef enum CORVANE_VT_ENUM {
  GHOSTTY_SELECTION_GESTURE_EVENT_OPT_REF = 0,                /* const GhosttyGridRef* */
  GHOSTTY_SELECTION_GESTURE_EVENT_OPT_POSITION = 1,           /* const GhosttySurfacePosition* */
  GHOSTTY_SELECTION_GESTURE_EVENT_OPT_REPEAT_DISTANCE = 2,    /* const double* (pixels) */
  GHOSTTY_SELECTION_GESTURE_EVENT_OPT_TIME_NS = 3,            /* const uint64_t* */
  GHOSTTY_SELECTION_GESTURE_EVENT_OPT_REPEAT_INTERVAL_NS = 4, /* const uint64_t* */
  GHOSTTY_SELECTION_GESTURE_EVENT_OPT_RECTANGLE = 7,          /* const bool* */
  GHOSTTY_SELECTION_GESTURE_EVENT_OPT_GEOMETRY = 8, /* const GhosttySelectionGestureGeometry* */
  GHOSTTY_SELECTION_GESTURE_EVENT_OPT_VIEWPORT = 9, /* const GhosttyPointCoordinate* */
} GhosttySelectionGestureEventOption;

typedef enum CORVANE_VT_ENUM {
  GHOSTTY_SELECTION_GESTURE_DATA_CLICK_COUNT = 0, /* uint8_t */
  GHOSTTY_SELECTION_GESTURE_DATA_AUTOSCROLL = 2,  /* GhosttySelectionGestureAutoscroll */
} GhosttySelectionGestureData;

typedef enum CORVANE_VT_ENUM {
  GHOSTTY_SELECTION_GESTURE_AUTOSCROLL_NONE = 0,
  GHOSTTY_SELECTION_GESTURE_AUTOSCROLL_UP = 1,
  GHOSTTY_SELECTION_GESTURE_AUTOSCROLL_DOWN = 2,
} GhosttySelectionGestureAutoscroll;

/* Columns, cell width and screen height must not be zero. */
typedef struct {
  uint32_t columns;
  uint32_t cell_width;
  uint32_t padding_left;
  uint32_t screen_height;
} GhosttySelectionGestureGeometry;

GhosttyResult ghostty_selection_gesture_new(const GhosttyAllocator* allocator,
                                            GhosttySelectionGesture* out_gesture);
/* `terminal` is the one last used with the gesture, or NULL once it is freed. */
void ghostty_selection_gesture_free(GhosttySelectionGesture gesture, GhosttyTerminal terminal);
/* Cancels the click sequence and releases what the gesture tracks in `terminal`. */
void ghostty_selection_gesture_reset(GhosttySelectionGesture gesture, GhosttyTerminal terminal);
GhosttyResult ghostty_selection_gesture_get(GhosttySelectionGesture gesture,
                                            GhosttyTerminal terminal,
                                            GhosttySelectionGestureData data, void* value);
GhosttyResult ghostty_selection_gesture_event_new(const GhosttyAllocator* allocator,
                                                  GhosttySelectionGestureEvent* out_event,
                                                  GhosttySelectionGestureEventType type);
void ghostty_selection_gesture_event_free(GhosttySelectionGestureEvent event);
/* A NULL value clears the option. */
GhosttyResult ghostty_selection_gesture_event_set(GhosttySelectionGestureEvent event,
                                                  GhosttySelectionGestureEventOption option,
                                                  const void* value);
/* Applies the event; NO_VALUE when it yields no selection (always for a release). */
GhosttyResult ghostty_selection_gesture_event(GhosttySelectionGesture gesture,
                                              GhosttyTerminal terminal,
                                              GhosttySelectionGestureEvent event,
                                              GhosttySelection* out_selection);

/* ---- Text formatting -------------------------------------------------------- */

typedef enum CORVANE_VT_ENUM {
  GHOSTTY_FORMATTER_FORMAT_PLAIN = 0,
  GHOSTTY_FORMATTER_FORMAT_VT = 1,
  GHOSTTY_FORMATTER_FORMAT_HTML = 2,
} GhosttyFormatterFormat;

/* A NULL selection formats the terminal's current selection (NO_VALUE when
 * there is none). */
typedef struct {
  size_t size;
  GhosttyFormatterFormat emit;
  bool unwrap;
  bool trim;
  const GhosttySelection* selection;
} GhosttyTerminalSelectionFormatOptions;

/* The result is freed with ghostty_free(NULL, ptr, len). */
GhosttyResult ghostty_terminal_selection_format_alloc(GhosttyTerminal terminal,
                                                      const GhosttyAllocator* allocator,
                                                      GhosttyTerminalSelectionFormatOptions options,
                                                      uint8_t** out_ptr, size_t* out_len);

typedef struct GhosttyFormatterImpl* GhosttyFormatter;

typedef struct {
  size_t size;
  bool cursor;
  bool style;
  bool hyperlink;
  bool protection;
  bool kitty_keyboard;
  bool charsets;
} GhosttyFormatterScreenExtra;

typedef struct {
  size_t size;
  bool palette;
  bool modes;
  bool scrolling_region;
  bool tabstops;
  bool pwd;
  bool keyboard;
  GhosttyFormatterScreenExtra screen;
} GhosttyFormatterTerminalExtra;

/* A NULL selection formats the whole screen. */
typedef struct {
  size_t size;
  GhosttyFormatterFormat emit;
  bool unwrap;
  bool trim;
  GhosttyFormatterTerminalExtra extra;
  const GhosttySelection* selection;
} GhosttyFormatterTerminalOptions;

GhosttyResult ghostty_formatter_terminal_new(const GhosttyAllocator* allocator,
                                             GhosttyFormatter* formatter,
                                             GhosttyTerminal terminal,
                                             GhosttyFormatterTerminalOptions options);
/* The result is freed with ghostty_free(NULL, ptr, len). */
GhosttyResult ghostty_formatter_format_alloc(GhosttyFormatter formatter,
                                             const GhosttyAllocator* allocator,
                                             uint8_t** out_ptr, size_t* out_len);
void ghostty_formatter_free(GhosttyFormatter formatter);

#ifdef __cplusplus
}
#endif

/* NOLINTEND(readability-identifier-naming) */
#endif /* CORVANE_VT_GHOSTTY_VT_H */
