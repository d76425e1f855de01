// The small stream interfaces value objects write to and read from: a text sink for the
// display, Print and Write forms, a binary stream for Get and Put, a character source for
// Input and Line Input. The file statements' streams implement them; the values layer
// needs nothing else of a stream.
#pragma once

#include <stdint.h>
#include <windows.h>
#include <oleauto.h>

namespace qv {

// Receives text. A sink that fails (a file write error) raises its own run-time error.
class TextSink {
public:
    virtual void Append(const OLECHAR *text, UINT length) = 0;
    // A terminated text. BSTRs go through AppendString: an overload taking BSTR would also
    // catch every writable wchar_t buffer and read a length prefix it does not have.
    void Append(const OLECHAR *text) { Append(text, text ? static_cast<UINT>(lstrlenW(text)) : 0); }
    void AppendString(BSTR text) { Append(text, SysStringLen(text)); }

protected:
    ~TextSink() = default;
};

// A sink that collects the text into a BSTR (the debugger's display form, tests).
class StringSink final : public TextSink {
public:
    StringSink() = default;
    StringSink(const StringSink &) = delete;
    StringSink &operator=(const StringSink &) = delete;
    ~StringSink() { SysFreeString(text_); }
    void Append(const OLECHAR *text, UINT length) override;
    using TextSink::Append;
    BSTR Detach();                      // the text, owned by the caller; the sink is empty
    const OLECHAR *Text() const { return text_ ? text_ : L""; }
    UINT Length() const { return length_; }

private:
    BSTR text_ = nullptr;
    UINT length_ = 0;
    UINT capacity_ = 0;
};

// Binary transfer for Get and Put. Read and Write answer false after a failure, which
// the stream has already raised as a run-time error (10053, 10059 ...); the caller stops
// the transfer at once. RandomMode tells whether strings carry their length prefix.
class BinaryStream {
public:
    virtual bool Read(void *bytes, uint32_t count) = 0;
    virtual bool Write(const void *bytes, uint32_t count) = 0;
    virtual bool RandomMode() const = 0;

protected:
    ~BinaryStream() = default;
};

// Characters for Input and Line Input: Peek answers the next character or -1 at the end
// of the data, Advance consumes it.
class CharSource {
public:
    virtual int Peek() = 0;
    virtual void Advance() = 0;

protected:
    ~CharSource() = default;
};

// Resolves a stream number of the file statements to its open stream, or null when none
// is open (the openStream hook; without one no file is open).
BinaryStream *FindOpenStream(int streamNumber);

}  // namespace qv
