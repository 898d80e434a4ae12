// A value behind a borrow guard: any number of shared uses at once, or one exclusive use.
// The guard catches re-entrant use on one thread (a lookup that, through the engine, reaches
// the same cache again); it is no lock. A conflicting use is a programming error and aborts.
// Single-threaded: a cell belongs to the thread that built it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace corvane {

template <typename T>
class BorrowCell {
public:
	BorrowCell() = default;
	explicit BorrowCell(T p_value) : value(std::move(p_value)) {}
	BorrowCell(const BorrowCell &) = delete;
	BorrowCell &operator=(const BorrowCell &) = delete;

	class Shared {
	public:
		explicit Shared(const BorrowCell &p_cell) : cell(p_cell) {
			if (cell.uses < 0) {
				conflict("shared use during an exclusive use");
			}
			++cell.uses;
		}
		~Shared() { --cell.uses; }
		Shared(const Shared &) = delete;
		Shared &operator=(const Shared &) = delete;
		const T &operator*() const { return cell.value; }
		const T *operator->() const { return &cell.value; }

	private:
		const BorrowCell &cell;
	};

	class Exclusive {
	public:
		explicit Exclusive(BorrowCell &p_cell) : cell(p_cell) {
			if (cell.uses != 0) {
				conflict("exclusive use during another use");
			}
			cell.uses = -1;
		}
		~Exclusive() { cell.uses = 0; }
		Exclusive(const Exclusive &) = delete;
		Exclusive &operator=(const Exclusive &) = delete;
		T &operator*() const { return cell.value; }
		T *operator->() const { return &cell.value; }

	private:
		BorrowCell &cell;
	};

	Shared shared() const { return Shared(*this); }
	Exclusive exclusive() { return Exclusive(*this); }

private:
	[[noreturn]] static void conflict(const char *p_what) {
		std::fprintf(stderr, "[corvane] FATAL: borrow guard: %s\n", p_what);
		std::abort();
	}

	T value{};
	// Shared uses (> 0), one exclusive use (-1), or none (0).
	mutable int uses = 0;
};

} // namespace corvane
