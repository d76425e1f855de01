// The text sink that collects a BSTR, and the stream lookup of the file statements.
#include "values/value_streams.h"

#include <string.h>

#include "core/engine_hooks.h"
#include "core/raise.h"

namespace qv {


// The text grows by doubling, so a display form built from many pieces costs a few
// reallocations at most.
void StringSink::Append(const OLECHAR *text, UINT length) {
    if (length == 0) return;
    if (length_ + length > capacity_) {
        UINT capacity = capacity_ ? capacity_ : 32;
        while (capacity < length_ + length) capacity *= 2;
        BSTR grown = SysAllocStringLen(nullptr, capacity);
        if (!grown) return RaiseError(ErrorCode::OutOfMemory);
        if (length_) memcpy(grown, text_, length_ * sizeof(OLECHAR));
        SysFreeString(text_);
        text_ = grown;
        capacity_ = capacity;
    }
    memcpy(text_ + length_, text, length * sizeof(OLECHAR));
    length_ += length;
    text_[length_] = 0;
}

BSTR StringSink::Detach() {
    BSTR result = length_ ? SysAllocStringLen(text_, length_) : nullptr;
    SysFreeString(text_);
    text_ = nullptr;
    length_ = capacity_ = 0;
    return result;
}

BinaryStream *FindOpenStream(int streamNumber) {
    return Hooks().openStream ? Hooks().openStream(streamNumber) : nullptr;
}

}  // namespace qv
