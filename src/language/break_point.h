// Break points: wrapper objects that take the place of a statement in a procedure's line
// array and stop the macro before the statement runs, and the break-point list of a
// module that owns them.
//
// A break point answers the wrapped statement's listing, keyword, type and block, so the
// line array looks unchanged to listings, line references, error texts and the jumps of
// constructs; only executing the line differs. Destroying one puts the wrapped statement
// back, so toggling a line twice restores the array exactly. Break points come from the
// heap, not from a code pool: they are set and removed long after the module's compile,
// and must go without leaving holes in its pool.
//
// What stops is never the break point itself but a break step, a run-time object that
// holds the wrapped statement: while the macro stands at the line its record is on the
// ContinuationStack, so the break point may be removed meanwhile and the line still runs
// when the macro goes on.
#pragma once

#include <stdint.h>

#include <vector>

#include "engine/line_array.h"

namespace qv {

class BreakPoint final : public Statement {
public:
    static void *operator new(size_t n) noexcept;
    static void operator delete(void *p, size_t n) noexcept;

    // Puts a new break point into lines at index in place of its statement; null when
    // memory is exhausted (the line array is then unchanged).
    static BreakPoint *Place(LineArray &lines, uint32_t index);
    // Puts the wrapped statement back and frees the break point.
    void Destroy() override;

    bool Execute() override;
    bool Step(Progress &progress) override;
    void Name(TextBuffer &out) const override;
    void List(TextBuffer &out) const override;
    int Keyword() const override;
    TypeCode TypeOf() const override;
    bool IsInert() const override { return false; }
    BlockStatement *BlockOf(bool conditionalOnly) override;

    // Whether any unit has a break point placed.
    static bool AnyPlaced() { return placed_ != 0; }
    Statement *Wrapped() const { return wrapped_; }
    const LineArray *Lines() const { return lines_; }
    uint32_t Index() const { return index_; }

private:
    BreakPoint(Statement *wrapped, LineArray *lines, uint32_t index)
        : wrapped_(wrapped), lines_(lines), index_(index) {
        ++placed_;
    }
    ~BreakPoint() override { --placed_; }

    friend BreakPoint *AsBreakPoint(Statement *line);
    // Break points placed in all units: while there are none, asking whether a line is
    // one (every Next does) needs no type test.
    static inline int placed_ = 0;

    Statement *wrapped_;
    LineArray *lines_;
    uint32_t index_;
};

// The break point that stands in a line entry, or null.
BreakPoint *AsBreakPoint(Statement *line);
// A construct hands control to its own line (a Next back to its loop head): a break point
// there stops before the line's test, as reaching the line from above would.
void StopAtBreakPoint(Statement *line);

// The break points of one module, in the order they were set.
class BreakPointList {
public:
    BreakPointList() = default;
    ~BreakPointList() { Clear(); }
    BreakPointList(const BreakPointList &) = delete;
    BreakPointList &operator=(const BreakPointList &) = delete;

    // Sets a break point on the entry, or removes the one that is there. False when the
    // entry is inert (or missing) or memory ran out; nothing changed then.
    bool Toggle(LineArray &lines, uint32_t index);
    // Removes every break point (before the module's code goes).
    void Clear();
    uint32_t Count() const { return static_cast<uint32_t>(points_.size()); }

private:
    std::vector<BreakPoint *> points_;
};

}  // namespace qv
