// TextBuffer: the growable text that listings and names are written into. It is a
// TextSink, so value objects write their display forms straight into a listing.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <stdint.h>

#include "values/value_streams.h"

namespace qv {

class TextBuffer final : public TextSink {
public:
    TextBuffer() = default;
    ~TextBuffer();
    TextBuffer(const TextBuffer &) = delete;
    TextBuffer &operator=(const TextBuffer &) = delete;

    void Append(const wchar_t *text);
    void Append(const wchar_t *text, UINT length) override;
    void Append(wchar_t c);
    void AppendNumber(long number);

    // Always terminated; valid until the next change.
    const wchar_t *Text() const { return text_ ? text_ : L""; }
    uint32_t Length() const { return length_; }
    void Clear() { length_ = 0; if (text_) text_[0] = 0; }
    // Cuts the text back to a shorter length.
    void Truncate(uint32_t length);
    // A new automation string of the text (null when memory is exhausted).
    BSTR ToBstr() const;
    // False once an append could not grow the buffer; the text is then incomplete.
    bool Failed() const { return failed_; }

private:
    bool Grow(uint32_t needed);

    wchar_t *text_ = nullptr;
    uint32_t length_ = 0;
    uint32_t capacity_ = 0;
    bool failed_ = false;
};

}  // namespace qv
