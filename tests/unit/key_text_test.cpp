// SendKeys text translation against a fixed keyboard layout: modifiers, groups, braced
// names and counts, Caps Lock and the Shift rule, and every translation error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builtins/key_text.h"

namespace {

using qv::ErrorCode;
using qv::KeyEntry;

// A US-like layout: letters on their capital's key (Shift for capitals), digits, and the
// shifted punctuation the notation uses.
KeyEntry TestLayout(wchar_t c) {
    if (c >= L'a' && c <= L'z') return static_cast<KeyEntry>(c - L'a' + 'A');
    if (c >= L'A' && c <= L'Z') return qv::kKeyShift | static_cast<KeyEntry>(c);
    if (c >= L'0' && c <= L'9') return static_cast<KeyEntry>(c);
    struct Shifted {
        wchar_t character;
        KeyEntry key;
    };
    static const Shifted kShifted[] = {{L'+', 0x1BB}, {L'{', 0x1DB}, {L'}', 0x1DD},
                                       {L'(', 0x139}, {L')', 0x130}, {L'%', 0x135},
                                       {L'^', 0x136}, {L'~', 0x1C0}, {L' ', 0x020}};
    for (const Shifted &s : kShifted)
        if (s.character == c) return s.key;
    return 0;
}

struct Case {
    const wchar_t *text;
    bool capsLock;
    std::vector<KeyEntry> keys;
};

std::vector<KeyEntry> Repeat(KeyEntry entry, int n) { return std::vector<KeyEntry>(n, entry); }

std::string Describe(const std::vector<KeyEntry> &keys) {
    std::string text;
    char buffer[16];
    for (KeyEntry k : keys) {
        snprintf(buffer, sizeof buffer, "%03X ", static_cast<unsigned>(k));
        text += buffer;
    }
    return text;
}

TEST(KeyText, TranslatesEveryNotation) {
    const Case cases[] = {
        {L"%fo", false, {0x446, 0x04F}},              // Alt for one element only
        {L"%(fo)", false, {0x446, 0x44F}},            // a group holds it for both
        {L"+(a^(b)c)", false, {0x141, 0x342, 0x143}},  // groups nest
        {L"+^a", false, {0x341}},                      // modifiers pass on
        {L"{Left 5}", false, Repeat(0x25, 5)},
        {L"{a 3}", false, Repeat(0x41, 3)},
        {L"{Tab 0}", false, {}},
        {L"{Left 2 }", false, Repeat(0x25, 2)},
        {L"+{Tab}", false, {0x109}},
        {L"{+}", false, {0x1BB}},
        {L"{^}{%}{~}{(}{)}", false, {0x136, 0x135, 0x1C0, 0x139, 0x130}},
        {L"{{}{}}", false, {0x1DB, 0x1DD}},
        {L"~+~", false, {0x00D, 0x10D}},
        {L"{ENTER}{esc}{F24}{PadEnter}", false, {0x00D, 0x01B, 0x087, 0x06C}},
        {L"{Menu}", false, {0x412}},
        {L"^A", false, {0x241}},                       // Ctrl drops the layout's Shift
        {L"A", false, {0x141}},
        {L"a", true, {0x141}},                         // Caps Lock: Shift inverted, so a
        {L"A", true, {0x041}},                         // lower-case letter stays one
        {L"^a1", true, {0x241, 0x031}},                // with Ctrl, and for digits, not
        {L")", false, {0x130}},                        // a ")" outside a group is typed
    };
    for (const Case &c : cases) {
        qv::KeyList out;
        ErrorCode error = qv::TranslateKeys(c.text, wcslen(c.text), c.capsLock, out, TestLayout);
        EXPECT_EQ(error, ErrorCode::None) << "text " << static_cast<int>(c.text[0]);
        std::vector<KeyEntry> got(out.entries, out.entries + out.count);
        EXPECT_EQ(Describe(got), Describe(c.keys))
            << "for the text of " << wcslen(c.text) << " characters starting "
            << static_cast<char>(c.text[0]) << static_cast<char>(c.text[1]);
    }
}

TEST(KeyText, ReportsEachTranslationError) {
    std::wstring tooMany(129, L'a');
    struct ErrorCase {
        std::wstring text;
        ErrorCode error;
    };
    const ErrorCase cases[] = {
        {L"{Enter", ErrorCode::MissingCloseBrace},
        {L"{Tab x}", ErrorCode::MissingCloseBrace},
        {L"{Tab 3", ErrorCode::MissingCloseBrace},
        {L"{Return}", ErrorCode::InvalidKeyName},
        {L"{abcdefghijklmn}", ErrorCode::InvalidKeyName},   // 14 characters
        {L"{}", ErrorCode::MissingCloseBrace},   // "}" is the name, then the text ends
        {L"{ }", ErrorCode::InvalidKeyName},
        {L"%{Menu}", ErrorCode::InvalidKeyName},
        {L"{\u00e9}", ErrorCode::InvalidKeyName},           // no key on the layout
        {L"(ab", ErrorCode::MissingCloseParen},
        {L"+(a(b)", ErrorCode::MissingCloseParen},
        {std::wstring(300, L'(') + std::wstring(300, L')'), ErrorCode::MissingCloseParen},
        {tooMany, ErrorCode::StringTooLongTooMany},
        {L"{a 10001}", ErrorCode::StringTooLongTooMany},
        {L"{a 99999999999}", ErrorCode::MissingCloseBrace},   // the count stops at 10000
    };
    for (const ErrorCase &c : cases) {
        qv::KeyList out;
        EXPECT_EQ(qv::TranslateKeys(c.text.c_str(), c.text.size(), false, out, TestLayout),
                  c.error)
            << "text of " << c.text.size() << " characters";
    }
    qv::KeyList out;
    std::wstring full(128, L'a');
    EXPECT_EQ(qv::TranslateKeys(full.c_str(), full.size(), false, out, TestLayout),
              ErrorCode::None);
    EXPECT_EQ(out.count, 128);
}

}  // namespace
