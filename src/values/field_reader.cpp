// Reading fields for Input # and lines for Line Input #: at most 255 characters each,
// quoted fields with doubled quotes, "#" fields for Variant targets.
#include "core/characters.h"
#include "core/raise.h"
#include "values/text_forms.h"
#include "values/value_streams.h"

namespace qv {

namespace {

constexpr int kEnd = -1;

// Collects up to kMaxFieldLength characters without touching the heap.
class FieldText {
public:
    bool Full() const { return length_ == kMaxFieldLength; }
    void Add(int c) { chars_[length_++] = static_cast<OLECHAR>(c); }
    BSTR Detach() const { return length_ ? SysAllocStringLen(chars_, length_) : nullptr; }

private:
    OLECHAR chars_[kMaxFieldLength];
    UINT length_ = 0;
};


bool Malformed() {
    RaiseError(ErrorCode::InputDoesNotMatchVar);
    return false;
}

// A field enclosed in close (a double quote, or "#"); two quotes in a row stand for one.
// The closing character may follow a full field of 255 characters.
bool ReadEnclosed(CharSource *source, int close, FieldText *field) {
    source->Advance();
    for (;;) {
        int c = source->Peek();
        if (c == kEnd || c == L'\r') return Malformed();
        source->Advance();
        if (c == close) {
            if (close != L'"' || source->Peek() != L'"') return true;
            source->Advance();
        }
        if (field->Full()) return Malformed();
        field->Add(c);
    }
}

void ReadPlain(CharSource *source, FieldText *field) {
    for (int c = source->Peek(); c != kEnd && c != L'\r' && c != L',' && !IsBlank(c) && !field->Full();
         c = source->Peek()) {
        field->Add(c);
        source->Advance();
    }
}

// After a field: blanks and tabs, then a comma, a line end (CR, CR LF) or the end.
bool ReadSeparator(CharSource *source) {
    while (IsBlank(source->Peek())) source->Advance();
    int c = source->Peek();
    if (c == kEnd) return true;
    if (c == L',') return source->Advance(), true;
    if (c != L'\r') return Malformed();
    source->Advance();
    if (source->Peek() == L'\n') source->Advance();
    return true;
}

}  // namespace

bool ReadField(CharSource *source, bool allowHash, BSTR *text, FieldEnclosure *enclosure) {
    *text = nullptr;
    *enclosure = FieldEnclosure::None;
    for (int c = source->Peek(); IsBlank(c) || c == L'\r' || c == L'\n'; c = source->Peek())
        source->Advance();
    int first = source->Peek();
    if (first == kEnd) {
        RaiseError(ErrorCode::AttemptReadPastEndFile);
        return false;
    }
    FieldText field;
    if (first == L'"' || (allowHash && first == L'#')) {
        *enclosure = first == L'"' ? FieldEnclosure::Quotes : FieldEnclosure::Hashes;
        if (!ReadEnclosed(source, first, &field)) return false;
    } else {
        ReadPlain(source, &field);
    }
    if (!ReadSeparator(source)) return false;
    *text = field.Detach();
    return true;
}

bool ReadLine(CharSource *source, BSTR *text) {
    *text = nullptr;
    if (source->Peek() == kEnd) {
        RaiseError(ErrorCode::AttemptReadPastEndFile);
        return false;
    }
    FieldText line;
    for (int c = source->Peek(); c != kEnd && c != L'\r' && !line.Full(); c = source->Peek()) {
        line.Add(c);
        source->Advance();
    }
    if (source->Peek() == L'\r') {
        source->Advance();
        if (source->Peek() == L'\n') source->Advance();
    }
    *text = line.Detach();
    return true;
}

}  // namespace qv
