// TextBuffer: a growable, always terminated text.
#include "engine/text_buffer.h"

#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include <new>

namespace qv {

// Each append ends in the counted Append, which asks Grow for room, copies the characters and
// rewrites the terminator. Grow moves the text to a doubled block and latches failed_ when it
// cannot; the text held until then stays readable.
TextBuffer::~TextBuffer() { ::operator delete(text_); }

bool TextBuffer::Grow(uint32_t needed) {
    // Strictly less, as one place is kept for the terminator: a first append of 64 characters does
    // not fit 64 places and takes 128.
    if (needed < capacity_) return true;
    if (failed_ || needed > 0x3FFFFFFF) {
        failed_ = true;
        return false;
    }
    uint32_t capacity = capacity_ ? capacity_ : 64;
    while (capacity <= needed) capacity *= 2;
    void *raw = ::operator new(capacity * sizeof(wchar_t), std::nothrow);
    if (!raw) {
        failed_ = true;
        return false;
    }
    wchar_t *text = static_cast<wchar_t *>(raw);
    // length_ + 1 takes the terminator along.
    if (text_) memcpy(text, text_, (length_ + 1) * sizeof(wchar_t));
    else text[0] = 0;
    ::operator delete(text_);
    text_ = text;
    capacity_ = capacity;
    return true;
}

void TextBuffer::Append(const wchar_t *text, UINT length) {
    if (!length || !Grow(length_ + length)) return;
    memcpy(text_ + length_, text, length * sizeof(wchar_t));
    length_ += length;
    text_[length_] = 0;
}

void TextBuffer::Append(const wchar_t *text) {
    if (text) Append(text, static_cast<uint32_t>(wcslen(text)));
}

void TextBuffer::Append(wchar_t c) { Append(&c, 1); }

void TextBuffer::AppendNumber(long number) {
    wchar_t digits[16];
    int length = swprintf(digits, 16, L"%ld", number);
    if (length > 0) Append(digits, static_cast<uint32_t>(length));
}

void TextBuffer::Truncate(uint32_t length) {
    if (length >= length_) return;
    length_ = length;
    text_[length_] = 0;
}

BSTR TextBuffer::ToBstr() const { return SysAllocStringLen(Text(), length_); }

}  // namespace qv
