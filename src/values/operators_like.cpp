// `Like`: wildcard matching of a text against a pattern, byte by byte on the ANSI forms.
#include <vector>

#include "core/raise.h"
#include "values/operators.h"

namespace qv {

namespace {

// The ANSI form of a text, one byte per character: characters the code page cannot
// hold in one byte become '?', so that positions still line up with the original.
class AnsiText {
public:
    AnsiText(const wchar_t *text, UINT length) : length_(length) {
        bytes_ = length <= sizeof local_ ? local_ : (heap_.resize(length), heap_.data());
        if (length == 0) return;
        int made = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), bytes_,
                                       static_cast<int>(length), nullptr, nullptr);
        if (made == static_cast<int>(length)) return;
        for (UINT i = 0; i < length; ++i) {
            char pair[2];
            int one = WideCharToMultiByte(CP_ACP, 0, text + i, 1, pair, 2, nullptr, nullptr);
            bytes_[i] = one == 1 ? pair[0] : '?';
        }
    }
    AnsiText(const AnsiText &) = delete;
    AnsiText &operator=(const AnsiText &) = delete;

    unsigned char operator[](UINT i) const { return static_cast<unsigned char>(bytes_[i]); }
    UINT Length() const { return length_; }

private:
    char local_[256];
    std::vector<char> heap_;
    char *bytes_;
    UINT length_;
};

// One pattern element between `start` and `end` (exclusive). A list holds its items
// between `start` + 1 (after a negating `!`) and `end` - 1.
struct Element {
    UINT end;
    bool ok;
};

// The extent of the `[` list starting at p; a missing `]` or a reversed range is bad.
Element ListElement(const AnsiText &pattern, UINT p) {
    UINT i = p + 1;
    if (i < pattern.Length() && pattern[i] == '!') ++i;
    for (; i < pattern.Length() && pattern[i] != ']'; ++i) {
        bool range = i + 2 < pattern.Length() && pattern[i + 1] == '-' && pattern[i + 2] != ']';
        if (!range) continue;
        if (pattern[i + 2] < pattern[i]) return {i, false};
        i += 2;
    }
    if (i >= pattern.Length()) return {i, false};
    return {i + 1, true};
}

bool Validate(const AnsiText &pattern) {
    for (UINT p = 0; p < pattern.Length(); ++p) {
        if (pattern[p] != '[') continue;
        Element list = ListElement(pattern, p);
        if (!list.ok) return false;
        p = list.end - 1;
    }
    return true;
}

bool InList(const AnsiText &pattern, UINT p, UINT end, unsigned char c) {
    bool negated = p + 1 < end && pattern[p + 1] == '!';
    bool found = false;
    for (UINT i = p + 1 + (negated ? 1 : 0); i < end - 1; ++i) {
        bool range = i + 2 < end - 1 && pattern[i + 1] == '-';
        unsigned char low = pattern[i], high = range ? pattern[i + 2] : low;
        if (c >= low && c <= high) found = true;
        if (range) i += 2;
    }
    return found != negated;
}

// Does the single-character element at p match c? Sets *end past the element.
bool MatchOne(const AnsiText &pattern, UINT p, unsigned char c, UINT *end) {
    unsigned char e = pattern[p];
    *end = p + 1;
    if (e == '?') return true;
    if (e == '#') return c >= '0' && c <= '9';
    if (e != '[') return e == c;
    *end = ListElement(pattern, p).end;
    return InList(pattern, p, *end, c);
}

// `*` is the only element of variable width, so a single backtrack point (the last `*`
// seen) is enough: later stars only ever need the earlier ones to take more text.
bool Match(const AnsiText &text, const AnsiText &pattern) {
    UINT t = 0, p = 0, starPattern = 0, starText = 0;
    bool haveStar = false;
    for (;;) {
        if (p < pattern.Length() && pattern[p] == '*') {
            while (p < pattern.Length() && pattern[p] == '*') ++p;
            if (p == pattern.Length()) return true;
            haveStar = true;
            starPattern = p;
            starText = t;
            continue;
        }
        if (p + 1 < pattern.Length() && pattern[p] == '[' && pattern[p + 1] == ']') {
            p += 2;  // `[]` matches without consuming a character
            continue;
        }
        UINT end;
        if (p < pattern.Length() && t < text.Length() && MatchOne(pattern, p, text[t], &end)) {
            ++t;
            p = end;
            continue;
        }
        if (p == pattern.Length() && t == text.Length()) return true;
        if (!haveStar || starText >= text.Length()) return false;
        t = ++starText;
        p = starPattern;
    }
}

}  // namespace

bool LikeMatch(const wchar_t *text, UINT textLength, const wchar_t *pattern, UINT patternLength) {
    AnsiText ansiPattern(pattern, patternLength);
    if (!Validate(ansiPattern)) {
        RaiseError(ErrorCode::InvalidFunctionArgumentValue);
        return false;
    }
    AnsiText ansiText(text, textLength);
    return Match(ansiText, ansiPattern);
}

}  // namespace qv
