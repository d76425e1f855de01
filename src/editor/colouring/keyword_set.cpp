// Keyword sets: construction from a line of words and the hash probe per word start.
#include "editor/colouring/keyword_set.h"

namespace qv::editor {

namespace {

// Builds the keyword tables and probes them for the word at the start of a text. Build cuts a line
// into zero-terminated words and stores pointers to them in slots chosen by WordHash; Find hashes
// the scanned word the same way and walks on until SameWord agrees or a slot is empty. KeywordSets
// hands one line to each set and asks them in order, so a word in two sets gets the lower index.
wchar_t Lower(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32) : c; }

bool SameWord(const wchar_t *stored, std::wstring_view text) {
    // The zero test stops the loop before it reads past a stored word shorter than the text.
    for (size_t i = 0; i < text.size(); ++i)
        if (stored[i] == 0 || Lower(stored[i]) != Lower(text[i])) return false;
    return stored[text.size()] == 0;
}

// Five words round up to 8 and give 32 slots; no words still give 4. The power of two lets a mask
// replace the remainder.
unsigned TableSize(unsigned words) {
    unsigned power = 1;
    while (power < words) power <<= 1;
    return 4 * power;
}

}  // namespace

bool IsWordChar(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
           c == L'_';
}

unsigned WordHash(std::wstring_view text, size_t *length) {
    size_t at = !text.empty() && text[0] == L'.' ? 1 : 0;
    unsigned hash = 0;
    while (at < text.size() && IsWordChar(text[at])) {
        unsigned c1 = text[at] & 31;
        if (at + 1 < text.size() && IsWordChar(text[at + 1])) {
            // Characters are hashed in pairs: "if" gives 9 + 16 * 6 = 105, and so does "IF". An
            // odd last character is added alone.
            hash += c1 + 16 * (text[at + 1] & 31);
            at += 2;
        } else {
            hash += c1;
            ++at;
            break;
        }
    }
    bool onlyDot = at == 1 && text[0] == L'.';
    *length = onlyDot ? 0 : at;
    return hash;
}

void KeywordSet::Clear() {
    count = 0;
    mask = 0;
    words.clear();
    table.clear();
}

void KeywordSet::Build(std::wstring_view line) {
    Clear();
    words.assign(line.begin(), line.end());
    words.push_back(0);
    for (wchar_t &c : words)
        if (c == L' ') {
            c = 0;
            // Counts blanks, so a last word without a blank after it is stored but not counted;
            // the spare slots still leave room for it.
            ++count;
        }
    mask = TableSize(count) - 1;
    // The table points into `words`, which must not grow or move from here on.
    table.assign(mask + 1, nullptr);
    for (size_t start = 0; start + 1 < words.size();) {
        const wchar_t *word = &words[start];
        std::wstring_view view(word);
        start += view.size() + 1;
        size_t length = 0;
        unsigned slot = WordHash(view, &length) & mask;
        // Only whole identifiers can match a scanned word, so "Left$" or "." never would.
        if (view.empty() || length != view.size() || view[0] == L'.') continue;
        while (table[slot] && !SameWord(table[slot], view)) slot = (slot + 1) & mask;
        // A repeated word keeps its first spelling.
        if (!table[slot]) table[slot] = word;
    }
}

const wchar_t *KeywordSet::Find(std::wstring_view text, size_t *length) const {
    *length = 0;
    if (table.empty()) return nullptr;
    size_t scanned = 0;
    unsigned slot = WordHash(text, &scanned) & mask;
    if (scanned == 0) return nullptr;
    std::wstring_view word = text.substr(text[0] == L'.' ? 1 : 0, scanned - (text[0] == L'.'));
    for (; table[slot]; slot = (slot + 1) & mask)
        if (SameWord(table[slot], word)) {
            *length = scanned;
            return table[slot];
        }
    return nullptr;
}

void KeywordSets::Clear() {
    for (KeywordSet &set : sets) set.Clear();
    built = false;
}

void KeywordSets::Build(std::wstring_view keywordText) {
    Clear();
    for (KeywordSet &set : sets) {
        size_t end = keywordText.find_first_of(L"\r\n");
        set.Build(keywordText.substr(0, end));
        // The sets not reached stay empty from the Clear above.
        if (end == std::wstring_view::npos) break;
        keywordText.remove_prefix(end);
        // CR LF must go as one line end, or the next set would be built from an empty line.
        if (keywordText.starts_with(L"\r\n")) keywordText.remove_prefix(2);
        else keywordText.remove_prefix(1);
    }
    built = true;
}

int KeywordSets::Find(std::wstring_view text, const wchar_t **word, size_t *length) const {
    for (int index = 1; index <= kCount; ++index) {
        *word = sets[index - 1].Find(text, length);
        if (*word) return index;
    }
    return 0;
}

}  // namespace qv::editor
