#include "terminal/emulator_callbacks.h"

#include <array>

namespace corvane {

namespace {

EmulatorCallbacks &box_of(void *p_userdata) {
	return *static_cast<EmulatorCallbacks *>(p_userdata);
}

bool query_color_scheme(GhosttyTerminal, void *p_userdata, GhosttyColorScheme *r_scheme) {
	const EmulatorCallbacks &box = box_of(p_userdata);
	*r_scheme = (box.scheme_cell && *box.scheme_cell != 0) ? GHOSTTY_COLOR_SCHEME_DARK : GHOSTTY_COLOR_SCHEME_LIGHT;
	return true;
}

void write_reply(GhosttyTerminal, void *p_userdata, const uint8_t *p_data, size_t p_len) {
	if (p_data == nullptr || p_len == 0) {
		return;
	}
	write_pty(box_of(p_userdata).writer, std::span<const uint8_t>(p_data, p_len));
}

bool report_size(GhosttyTerminal, void *p_userdata, GhosttySizeReportSize *r_size) {
	const EmulatorCallbacks &box = box_of(p_userdata);
	const SharedSize size = box.shared_size ? *box.shared_size : SharedSize{};
	r_size->rows = size.rows;
	r_size->columns = size.cols;
	r_size->cell_width = size.cell_width_px;
	r_size->cell_height = size.cell_height_px;
	return true;
}

bool device_attributes(GhosttyTerminal, void *, GhosttyDeviceAttributes *r_attributes) {
	*r_attributes = corvane_device_attributes();
	return true;
}

GhosttyString terminal_name(GhosttyTerminal, void *) {
	return GhosttyString{ reinterpret_cast<const uint8_t *>(TERMINAL_NAME.data()), TERMINAL_NAME.size() };
}

void ring_bell(GhosttyTerminal, void *p_userdata) {
	const EmulatorCallbacks &box = box_of(p_userdata);
	if (box.bell_flag) {
		*box.bell_flag = true;
	}
}

struct Handler {
	GhosttyTerminalOption option;
	const void *function;
};

} // namespace

GhosttyDeviceAttributes corvane_device_attributes() {
	GhosttyDeviceAttributes attributes{};
	attributes.primary.conformance_level = 62;
	attributes.primary.features[0] = 1;
	attributes.primary.features[1] = 6;
	attributes.primary.features[2] = 22;
	attributes.primary.num_features = 3;
	attributes.secondary.device_type = 1;
	attributes.secondary.firmware_version = 1;
	attributes.secondary.rom_cartridge = 0;
	attributes.tertiary.unit_id = 0;
	return attributes;
}

VtStatus install_callbacks(GhosttyTerminal p_terminal, EmulatorCallbacks *p_box, TerminalSetFn p_set) {
	// Callbacks are handed over as the option's value itself, not through a pointer.
	const std::array<Handler, 6> handlers = { {
			{ GHOSTTY_TERMINAL_OPT_COLOR_SCHEME,
					reinterpret_cast<const void *>(static_cast<GhosttyTerminalColorSchemeFn>(&query_color_scheme)) },
			{ GHOSTTY_TERMINAL_OPT_WRITE_PTY,
					reinterpret_cast<const void *>(static_cast<GhosttyTerminalWritePtyFn>(&write_reply)) },
			{ GHOSTTY_TERMINAL_OPT_SIZE,
					reinterpret_cast<const void *>(static_cast<GhosttyTerminalSizeFn>(&report_size)) },
			{ GHOSTTY_TERMINAL_OPT_DEVICE_ATTRIBUTES,
					reinterpret_cast<const void *>(
							static_cast<GhosttyTerminalDeviceAttributesFn>(&device_attributes)) },
			{ GHOSTTY_TERMINAL_OPT_XTVERSION,
					reinterpret_cast<const void *>(static_cast<GhosttyTerminalXtversionFn>(&terminal_name)) },
			{ GHOSTTY_TERMINAL_OPT_BELL,
					reinterpret_cast<const void *>(static_cast<GhosttyTerminalBellFn>(&ring_bell)) },
	} };
	for (const Handler &handler : handlers) {
		VtStatus status = vt_status(p_set(p_terminal, GHOSTTY_TERMINAL_OPT_USERDATA, p_box));
		if (!status) {
			return status;
		}
		status = vt_status(p_set(p_terminal, handler.option, handler.function));
		if (!status) {
			return status;
		}
	}
	return VtStatus();
}

} // namespace corvane
