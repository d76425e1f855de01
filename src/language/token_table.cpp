// The character classes and the keyword hash, computed at compile time from the token
// list. The hash is filled with the entries And to CallersLine (except Id) in number
// order, so a collision always resolves to the same slot layout.
#include "language/token_table.h"

#include <array>

namespace qv {

namespace {

constexpr int kFirstPunctuation = static_cast<int>(Token::Bang);
constexpr int kLastPunctuation = static_cast<int>(Token::Semicolon);
constexpr int kFirstKeyword = static_cast<int>(Token::And);

constexpr bool IsAsciiLetter(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}
constexpr wchar_t AsciiUpper(wchar_t c) { return c >= L'a' && c <= L'z' ? c - (L'a' - L'A') : c; }

constexpr std::array<uint8_t, 256> BuildClasses() {
    std::array<uint8_t, 256> classes{};
    for (auto &entry : classes) entry = static_cast<uint8_t>(Token::Other);
    // A character that may begin a two-character operator keeps the operator class even
    // when a one-character token of it comes later in the table (">=" before ">").
    for (int number = kFirstPunctuation; number <= kLastPunctuation; ++number) {
        const wchar_t *text = TokenText(number);
        uint8_t &entry = classes[text[0]];
        if (entry != static_cast<uint8_t>(Token::Operator)) entry = static_cast<uint8_t>(number);
        if (text[1] != 0) entry = static_cast<uint8_t>(Token::Operator);
    }
    for (int c = 0; c < 127; ++c) {
        if (IsAsciiLetter(static_cast<wchar_t>(c))) classes[c] = static_cast<uint8_t>(Token::Id);
        if (c >= '0' && c <= '9') classes[c] = static_cast<uint8_t>(Token::LiteralNumber);
    }
    classes['['] = static_cast<uint8_t>(Token::Id);
    classes['"'] = static_cast<uint8_t>(Token::LiteralString);
    return classes;
}

constexpr size_t TextLength(const wchar_t *text) {
    size_t length = 0;
    while (text[length] != 0) ++length;
    return length;
}

constexpr unsigned HashOf(const wchar_t *text, size_t length) {
    unsigned sum = 0;
    for (size_t i = 0; i < length; ++i) {
        unsigned low = static_cast<unsigned>(text[i]) & 31;
        sum += (i % 2 == 0) ? low : low * 16;
    }
    return sum & (kKeywordHashSlots - 1);
}

constexpr bool SameWord(const wchar_t *keyword, const wchar_t *text, size_t length) {
    for (size_t i = 0; i < length; ++i)
        if (keyword[i] == 0 || AsciiUpper(keyword[i]) != AsciiUpper(text[i])) return false;
    return keyword[length] == 0;
}

constexpr std::array<uint16_t, kKeywordHashSlots> BuildKeywordHash() {
    std::array<uint16_t, kKeywordHashSlots> slots{};
    for (int number = kFirstKeyword; number < kTokenCount; ++number) {
        if (number == static_cast<int>(Token::Id)) continue;
        const wchar_t *text = TokenText(number);
        unsigned slot = HashOf(text, TextLength(text));
        while (slots[slot] != 0) slot = (slot + 1) & (kKeywordHashSlots - 1);
        slots[slot] = static_cast<uint16_t>(number);
    }
    return slots;
}

constexpr std::array<uint8_t, 256> kClasses = BuildClasses();
constexpr std::array<uint16_t, kKeywordHashSlots> kKeywordSlots = BuildKeywordHash();

static_assert(kClasses[':'] == static_cast<uint8_t>(Token::Operator));
static_assert(kClasses['<'] == static_cast<uint8_t>(Token::Operator));
static_assert(kClasses['>'] == static_cast<uint8_t>(Token::Operator));
static_assert(kClasses['='] == static_cast<uint8_t>(Token::Equal));
static_assert(kClasses['_'] == static_cast<uint8_t>(Token::Other));

}  // namespace

Token CharacterClass(wchar_t c) {
    return c < 256 ? static_cast<Token>(kClasses[c]) : Token::Other;
}

unsigned KeywordHash(const wchar_t *text, size_t length) { return HashOf(text, length); }

Token LookupKeyword(const wchar_t *text, size_t length) {
    if (text == nullptr) return Token::Id;
    // The table is about an eighth full, so a probe always meets an empty slot.
    for (unsigned slot = HashOf(text, length);; slot = (slot + 1) & (kKeywordHashSlots - 1)) {
        uint16_t number = kKeywordSlots[slot];
        if (number == 0) return Token::Id;
        if (SameWord(TokenText(number), text, length)) return static_cast<Token>(number);
    }
}

Token LookupKeyword(const wchar_t *text) {
    return text ? LookupKeyword(text, TextLength(text)) : Token::Id;
}

uint16_t KeywordHashSlot(int slot) {
    return slot >= 0 && slot < kKeywordHashSlots ? kKeywordSlots[slot] : 0;
}

}  // namespace qv
