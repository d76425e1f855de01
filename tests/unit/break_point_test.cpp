// Break points in a line array: setting one wraps the entry and keeps its listing,
// keyword and block; removing it, by toggling or with the whole list, puts back the very
// object that was there; inert entries take none.
#include <gtest/gtest.h>

#include <string>

#include "engine/text_buffer.h"
#include "language/break_point.h"

namespace {

// Checks that a break point is a reversible wrapper around one entry of a line array. A marked
// statement gives fixed listing text and a fixed keyword, so the tests can tell whether the
// wrapper passes both through. The fixture records the raw entry pointers before anything is
// toggled, so restoration is checked by identity and not by equal text.
class Marked final : public qv::Statement {
public:
    explicit Marked(const wchar_t *text) : text_(text) {}
    bool Step(qv::Progress &) override { return true; }
    void List(qv::TextBuffer &out) const override { out.Append(text_); }
    int Keyword() const override { return 42; }

private:
    const wchar_t *text_;
};

std::wstring Listing(const qv::Statement *statement) {
    qv::TextBuffer out;
    statement->List(out);
    BSTR text = out.ToBstr();
    // A null BSTR stands for an empty string, and building a std::wstring from a null pointer is
    // undefined.
    std::wstring result = text ? text : L"";
    SysFreeString(text);
    return result;
}

class BreakPointListTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(lines.Append(new Marked(L"a = 1")));
        ASSERT_TRUE(lines.Append(qv::EmptyLine::Create()));
        ASSERT_TRUE(lines.Append(new Marked(L"b = 2")));
        for (uint32_t i = 0; i < lines.Count(); ++i) original[i] = lines.At(i);
    }
    // The points go first: clearing them writes the wrapped entries back, so the lines must still
    // hold their entries at that moment.
    void TearDown() override {
        points.Clear();
        lines.Clear();
    }

    qv::LineArray lines;
    qv::BreakPointList points;
    qv::Statement *original[3] = {};
};

TEST_F(BreakPointListTest, TogglingTwiceRestoresTheVeryEntry) {
    ASSERT_TRUE(points.Toggle(lines, 2));
    qv::BreakPoint *point = qv::AsBreakPoint(lines.At(2));
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->Wrapped(), original[2]);
    EXPECT_EQ(Listing(point), L"b = 2");
    EXPECT_EQ(point->Keyword(), 42);
    EXPECT_FALSE(point->IsInert());
    EXPECT_EQ(points.Count(), 1u);
    ASSERT_TRUE(points.Toggle(lines, 2));
    EXPECT_EQ(lines.At(2), original[2]);
    EXPECT_EQ(points.Count(), 0u);
    EXPECT_EQ(lines.Count(), 3u);
}

TEST_F(BreakPointListTest, InertAndMissingEntriesTakeNone) {
    EXPECT_FALSE(points.Toggle(lines, 1));
    // Three entries were appended, so index 3 is one past the end.
    EXPECT_FALSE(points.Toggle(lines, 3));
    EXPECT_EQ(lines.At(1), original[1]);
    EXPECT_EQ(points.Count(), 0u);
}

TEST_F(BreakPointListTest, ClearingPutsEveryEntryBack) {
    ASSERT_TRUE(points.Toggle(lines, 0));
    ASSERT_TRUE(points.Toggle(lines, 2));
    points.Clear();
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(lines.At(i), original[i]) << i;
}

}  // namespace
