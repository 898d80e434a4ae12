// Shared and exclusive use of an instance: what a re-entrant call into a busy instance gets.
#include <gtest/gtest.h>

#include <optional>

#include "godot/class_db.h"

namespace {

using godot::Instance;
using godot::InstanceUse;
using godot::Use;

struct Probe : Instance {
	// Has no owner; InstanceUse only tracks the instance, so no engine is needed.
	Probe() : Instance(nullptr) {}
};

TEST(InstanceUse, WhoMayEnterWhile) {
	struct Case {
		const char *what;
		std::optional<Use> outer;
		Use inner;
		bool allowed;
	};
	// Shared uses stack with each other. Exclusive refuses everything except EXCLUSIVE_REENTRANT,
	// which is accepted only inside an exclusive use.
	const Case cases[] = {
		{ "shared on a free instance", std::nullopt, Use::SHARED, true },
		{ "exclusive on a free instance", std::nullopt, Use::EXCLUSIVE, true },
		{ "shared beside shared", Use::SHARED, Use::SHARED, true },
		{ "exclusive inside shared", Use::SHARED, Use::EXCLUSIVE, false },
		{ "shared inside exclusive", Use::EXCLUSIVE, Use::SHARED, false },
		{ "exclusive inside exclusive", Use::EXCLUSIVE, Use::EXCLUSIVE, false },
		// Notifications arrive from inside engine calls that a body makes.
		{ "notification inside exclusive", Use::EXCLUSIVE, Use::EXCLUSIVE_REENTRANT, true },
		{ "notification inside shared", Use::SHARED, Use::EXCLUSIVE_REENTRANT, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Probe probe;
		std::optional<InstanceUse> outer;
		if (c.outer) {
			// The outer use lives until the iteration ends, so the inner one is judged while it is
			// still held.
			outer.emplace(probe, *c.outer);
			ASSERT_TRUE(outer->ok());
		}
		InstanceUse inner(probe, c.inner);
		EXPECT_EQ(inner.ok(), c.allowed);
	}
}

TEST(InstanceUse, EndsWithItsScope) {
	Probe probe;
	{
		InstanceUse body(probe, Use::EXCLUSIVE);
		ASSERT_TRUE(body.ok());
		{
			InstanceUse refused(probe, Use::SHARED);
			EXPECT_FALSE(refused.ok());
		}
		{
			InstanceUse nested(probe, Use::EXCLUSIVE_REENTRANT);
			EXPECT_TRUE(nested.ok());
		}
		// The reentrant scope has ended, but body still holds exclusive use, so this is refused.
		InstanceUse still_busy(probe, Use::EXCLUSIVE);
		EXPECT_FALSE(still_busy.ok());
	}
	InstanceUse after(probe, Use::EXCLUSIVE);
	EXPECT_TRUE(after.ok());
	// `after` still holds exclusive use here, so a shared use beside it is refused.
	InstanceUse beside(probe, Use::SHARED);
	EXPECT_FALSE(beside.ok());
}

} // namespace
