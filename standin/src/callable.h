// Engine-side callables. The engine's 16-byte Callable holds a
// std::shared_ptr<CallableData> (which is 16 bytes here), so copies share the callable
// and the last copy frees a custom callable through its free_func.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gdextension_interface.h"
#include "standin/value.h"

namespace standin {

struct CallableData {
	enum class Kind { METHOD, CUSTOM, BOUND } kind = Kind::METHOD;
	ObjectId object = 0; // Method: the target; Custom: the object the extension named
	std::string method; // Method
	GDExtensionCallableCustomInfo2 custom{}; // Custom
	std::shared_ptr<CallableData> inner; // Bound: the callable the arguments are bound to
	std::vector<Value> binds; // Bound: appended to the call's arguments

	CallableData() = default;
	CallableData(const CallableData &) = delete;
	CallableData &operator=(const CallableData &) = delete;
	~CallableData();
};

static_assert(sizeof(std::shared_ptr<CallableData>) == 16, "Callable storage is 16 bytes");

} // namespace standin
