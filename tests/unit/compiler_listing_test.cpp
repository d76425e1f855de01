// Listing tests: every tests/listings/NAME.qvb compiles without errors and lists as
// NAME.listing, line for line, with CR LF and with bare CR line ends. A difference
// writes NAME.listing.new beside the file for review.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "engine/code_pool.h"
#include "engine/text_buffer.h"
#include "language/compiler.h"
#include "macros/keyword_families.h"

namespace {

// The folder beside this file's folder, as Wine sees the build's source tree.
std::wstring ListingsFolder() {
    // For example, a source path ending in /tests/unit/compiler_listing_test.cpp gives the folder
    // /tests/listings/. Wine shows the root of the Unix file system as drive Z:, so the path must
    // be absolute and use forward slashes.
    std::string file = __FILE__;
    std::string folder = file.substr(0, file.rfind("/unit/")) + "/listings/";
    std::wstring wide = L"Z:";
    for (char c : folder) wide += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    return wide;
}

bool ReadText(const std::wstring &path, std::wstring *text) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    std::string bytes;
    char buffer[4096];
    // At the end of the file ReadFile succeeds with a count of zero, and that ends the loop.
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got) bytes.append(buffer, got);
    CloseHandle(file);
    text->clear();
    // Each byte becomes one character with the same value. Going through unsigned char keeps a
    // byte such as 0xE9 at 0x00E9; a signed char would turn it into 0xFFE9.
    for (unsigned char c : bytes) *text += static_cast<wchar_t>(c);
    return true;
}

// The reverse of ReadText, keeping the low byte of each character. A file that cannot be created
// is passed over, as the comparison has already failed the test by then.
void WriteText(const std::wstring &path, const std::wstring &text) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    std::string bytes(text.begin(), text.end());
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

class Sink : public qv::CompileErrorSink {
public:
    void Deliver(int number, const wchar_t *, const wchar_t *, std::wstring_view, int line,
                 int) override {
        // Builds text such as "10576@3 ", so an empty string means no errors and a failed
        // comparison shows them all.
        errors += std::to_wstring(number) + L"@" + std::to_wstring(line) + L" ";
    }
    std::wstring errors;
};

std::wstring ListingOf(const std::wstring &source, std::wstring *errors) {
    qv::CodePool pool(L"listing");
    qv::ActivePool active(&pool);
    qv::Compiler compiler;
    Sink sink;
    compiler.SetErrorSink(&sink);
    compiler.SetErrorLimit(10);
    qv::ModuleCode code;
    compiler.CompileModule(L"listing", source.c_str(), -1, false, code);
    qv::TextBuffer out;
    qv::ListModule(out, code);
    // The listing reads the code and must come first; the release must come before the pool goes
    // out of scope.
    code.Release();
    *errors = sink.errors;
    return out.Text();
}

TEST(CompilerListing, EveryCaseListsAsItsGoldenFile) {
    ASSERT_TRUE(qv::CreateKeywordRegistry());
    std::wstring folder = ListingsFolder();
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"*.qvb").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE) << "no listing cases in " << testing::PrintToString(folder);
    int cases = 0;
    do {
        std::wstring source, golden, errors;
        std::wstring path = folder + found.cFileName;
        // Cuts the four characters of ".qvb" and puts ".listing" in their place.
        std::wstring goldenPath = path.substr(0, path.size() - 4) + L".listing";
        ASSERT_TRUE(ReadText(path, &source));
        ASSERT_TRUE(ReadText(goldenPath, &golden)) << testing::PrintToString(goldenPath);
        std::wstring listing = ListingOf(source, &errors);
        EXPECT_EQ(errors, L"") << testing::PrintToString(path);
        EXPECT_EQ(listing, golden) << testing::PrintToString(path);
        if (listing != golden) WriteText(goldenPath + L".new", listing);
        // Drops a line feed that follows a carriage return and keeps any other, so "a\r\nb"
        // becomes "a\rb". The listing must still equal the same golden file, with its CR LF line
        // ends.
        std::wstring bareCr;
        for (size_t i = 0; i < source.size(); ++i)
            if (!(source[i] == L'\n' && i > 0 && source[i - 1] == L'\r')) bareCr += source[i];
        EXPECT_EQ(ListingOf(bareCr, &errors), golden) << "bare CR: " << testing::PrintToString(path);
        ++cases;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    // Guards against a folder that has lost its cases, which would otherwise pass with little
    // compared.
    EXPECT_GE(cases, 3);
}

}  // namespace
