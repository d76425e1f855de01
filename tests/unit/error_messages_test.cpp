// The string table carries the version text and every engine error message with the
// number and text of the error list.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "core/error_codes_enum.h"
#include "core/library_instance.h"

namespace {

// Checks the library's string table against the error list: QV_ERROR_CODES expands into one row
// per error, and each number is loaded through LoadErrorMessage and compared with its text.
// Literal texts in a second test catch a change made to list and table alike, and string 0 is read
// directly as the version.
struct ErrorRow {
    int number;
    const wchar_t *text;
};

// The empty wide literal in front joins with the narrow text and makes the whole string wide.
constexpr ErrorRow kRows[] = {
#define X(name, number, text) {number, L"" text},
    QV_ERROR_CODES(X)
#undef X
};

TEST(ErrorMessages, StringTableHoldsEveryMessage) {
    wchar_t buffer[256];
    for (const ErrorRow &row : kRows) {
        ASSERT_TRUE(qv::LoadErrorMessage(row.number, buffer, 256)) << row.number;
        EXPECT_STREQ(buffer, row.text) << row.number;
    }
}

TEST(ErrorMessages, SpotChecks) {
    wchar_t buffer[256];
    struct {
        qv::ErrorCode code;
        const wchar_t *text;
    } const cases[] = {
        {qv::ErrorCode::TypeMismatch, L"Type mismatch."},
        {qv::ErrorCode::TypeMismatchParam9, L"Type mismatch for parameter #9."},
        {qv::ErrorCode::Expecting, L"Expecting "},
        {qv::ErrorCode::InvalidUsesMacroComment, L"Invalid '#Uses \"macro\" comment."},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(qv::LoadErrorMessage(static_cast<int>(c.code), buffer, 256));
        EXPECT_STREQ(buffer, c.text);
    }
    // A number without a message must also empty the buffer, which still holds the previous case's
    // text.
    EXPECT_FALSE(qv::LoadErrorMessage(31000, buffer, 256));
    EXPECT_STREQ(buffer, L"");
}

TEST(ErrorMessages, VersionIsStringZero) {
    wchar_t buffer[10];
    // Nine characters and the terminator fill this buffer exactly.
    ASSERT_GT(LoadStringW(qv::LibraryInstance(), 0, buffer, 10), 0);
    EXPECT_STREQ(buffer, L"2.9.05/32");
}

}  // namespace
