// The engine's keyword words as three hash sets, looked up at every word start while
// a line is coloured.
//
// A set keeps one private copy of its source line with every blank turned into a
// terminating zero, and an open-addressing table of pointers into that copy, four
// slots per word rounded up to a power of two, so a probe always meets an empty slot.
// The hash takes only the low five bits of each character, which makes it blind to
// case: the same function builds and looks up, and lookup compares without case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv::editor {

// Letters, digits and "_" (the characters a word is made of).
bool IsWordChar(wchar_t c);

class KeywordSet {
public:
    // Replaces the set with the blank-ended words of one line.
    void Build(std::wstring_view line);
    void Clear();

    // The word starting at text[0] (an optional leading "." included in *length):
    // the stored spelling when the set holds it, otherwise null.
    const wchar_t *Find(std::wstring_view text, size_t *length) const;

    unsigned Count() const { return count; }
    unsigned Mask() const { return mask; }
    bool Empty() const { return table.empty(); }

private:
    unsigned count = 0;  // words in the source line, stored or not
    unsigned mask = 0;   // table size minus 1
    std::vector<wchar_t> words;
    std::vector<const wchar_t *> table;
};

// Hash of the word at text[0] and the number of characters it covers (0 when no word
// starts there); the leading "." counts in the length but not in the hash.
unsigned WordHash(std::wstring_view text, size_t *length);

// The three sets of an editor, one per line of the engine's keyword text.
class KeywordSets {
public:
    static constexpr int kCount = 3;

    // Builds from "line1\r\nline2\r\nline3\r\n"; a missing line leaves its set empty.
    void Build(std::wstring_view keywordText);
    void Clear();
    bool Built() const { return built; }

    // The first set (1 to 3) holding the word at text[0], with its spelling and length;
    // 0 when none does.
    int Find(std::wstring_view text, const wchar_t **word, size_t *length) const;

    const KeywordSet &Set(int index) const { return sets[index - 1]; }

private:
    KeywordSet sets[kCount];
    bool built = false;
};

}  // namespace qv::editor
