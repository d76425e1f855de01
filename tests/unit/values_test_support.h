// Helpers of the value-object tests: an engine context whose ValueStack and Arena are
// current, storage objects in local memory, a memory stream, a character source, a fake
// automation object with a default property, and readable forms of Variants.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <new>
#include <string>
#include <vector>

#include "values/value_stack.h"
#include "core/current.h"
#include "engine/runtime_error.h"
#include "operator_test_support.h"
#include "values/temporaries.h"
#include "values/value_classes.h"
#include "values/value_streams.h"

namespace qv::testing {

inline std::wstring Text(BSTR s) { return s ? std::wstring(s, SysStringLen(s)) : std::wstring(); }

// Takes the BSTR and frees it.
inline std::wstring Owned(BSTR s) {
    std::wstring text = Text(s);
    SysFreeString(s);
    return text;
}

inline std::string Narrow(const std::wstring &s) {
    std::string out;
    for (wchar_t c : s) out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

// Storage of one variable in memory of its own, destroyed with Clear as a variable is.
class Storage {
public:
    explicit Storage(TypeCode type, const UserTypeLayout *layout = nullptr,
                     qv::StorageKind kind = qv::StorageKind::Storage)
        : memory_(StorageObjectSize(type, layout) + 8) {
        value_ = ConstructStorage(Aligned(), type, kind, layout);
    }
    ~Storage() {
        if (!value_) return;
        value_->Clear();
        value_->~Value();
    }
    Storage(const Storage &) = delete;
    Storage &operator=(const Storage &) = delete;
    Value *operator->() const { return value_; }
    Value *get() const { return value_; }

private:
    void *Aligned() {
        uintptr_t p = reinterpret_cast<uintptr_t>(memory_.data());
        return reinterpret_cast<void *>((p + 7) & ~uintptr_t(7));
    }
    std::vector<unsigned char> memory_;
    Value *value_ = nullptr;
};

// A Random- or Binary-mode stream over a byte vector.
class MemoryStream final : public BinaryStream {
public:
    explicit MemoryStream(bool random = false) : random_(random) {}
    bool Read(void *bytes, uint32_t count) override {
        if (position_ + count > data.size()) {
            RaiseError(ErrorCode::AttemptReadPastEndFile);
            return false;
        }
        memcpy(bytes, data.data() + position_, count);
        position_ += count;
        return true;
    }
    bool Write(const void *bytes, uint32_t count) override {
        const unsigned char *p = static_cast<const unsigned char *>(bytes);
        data.insert(data.end(), p, p + count);
        return true;
    }
    bool RandomMode() const override { return random_; }
    void Rewind() { position_ = 0; }
    std::vector<unsigned char> data;

private:
    bool random_;
    size_t position_ = 0;
};

class TextSource final : public CharSource {
public:
    explicit TextSource(const wchar_t *text) : text_(text) {}
    int Peek() override { return position_ < text_.size() ? text_[position_] : -1; }
    void Advance() override {
        if (position_ < text_.size()) ++position_;
    }

private:
    std::wstring text_;
    size_t position_ = 0;
};

// An automation object whose default property (DISPID_VALUE) is a Variant it keeps.
class FakeObject final : public IDispatch {
public:
    VARIANT property;
    int puts = 0;
    bool hasDefault = true;
    ULONG references = 1;
    FakeObject() { VariantInit(&property); }
    ~FakeObject() { VariantClear(&property); }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override {
        if (iid == IID_IUnknown || iid == IID_IDispatch) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo **info) override {
        *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID, DISPID *) override {
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS *parameters,
                                     VARIANT *result, EXCEPINFO *, UINT *) override {
        if (member != DISPID_VALUE || !hasDefault) return DISP_E_MEMBERNOTFOUND;
        if (flags & DISPATCH_PROPERTYPUT) {
            if (parameters->cArgs != 1) return DISP_E_BADPARAMCOUNT;
            ++puts;
            return VariantCopy(&property, &parameters->rgvarg[0]);
        }
        if (!result) return S_OK;
        return VariantCopy(result, &property);
    }
};

// Engine context for value tests: the ValueStack depth it started with is checked at the
// end, so every test also proves that it pops what it pushes.
class ValueTest : public OperatorTest {
protected:
    void SetUp() override {
        OperatorTest::SetUp();
        TakeError();   // start without an error another test may have left
        depth = StackDepth();
    }
    void TearDown() override {
        EXPECT_EQ(StackDepth(), depth) << "values left on the ValueStack";
        StackPop(StackDepth() - depth);
        OperatorTest::TearDown();
    }
    void Push(Value *value) { current::valueStack->Push(value); }
    int depth = 0;
};

}  // namespace qv::testing
