// Enumerators (IEnumVARIANT) over an automation object and an element function.
#include <new>

#include "quorvel.h"

namespace qv {

namespace {

class Enumerator final : public IEnumVARIANT {
public:
    // Holds a reference on the object for the enumerator's lifetime. A null object is accepted and
    // handed to the element function as it is.
    Enumerator(IDispatch *object, OA_ELEMENTPROC element) : object(object), element(element) {
        if (object) object->AddRef();
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **result) override {
        if (!result) return E_POINTER;
        *result = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IEnumVARIANT))
            return E_NOINTERFACE;
        *result = static_cast<IEnumVARIANT *>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references); }
    ULONG STDMETHODCALLTYPE Release() override {
        LONG left = InterlockedDecrement(&references);
        if (left == 0) delete this;
        return left;
    }

    // Asks for elements at the position until n are delivered or one is missing; a
    // missing element ends the enumeration for good.
    HRESULT STDMETHODCALLTYPE Next(ULONG n, VARIANT *elements, ULONG *fetched) override {
        if (!elements && n) return E_POINTER;
        // All n slots are made empty first, so those past the last delivered element are valid
        // empty Variants. Earlier contents are overwritten, not freed.
        for (ULONG i = 0; i < n; ++i) VariantInit(&elements[i]);
        ULONG delivered = 0;
        while (delivered < n && position != -1) {
            if (element && element(object, position, &elements[delivered])) {
                ++position;
                ++delivered;
            } else {
                // With three elements, Next(5) delivers 3, sets the position to -1 and answers
                // S_FALSE. Next(3) would answer S_OK and leave the position at 3, so the end is
                // noticed only by the following call.
                position = -1;
            }
        }
        if (fetched) *fetched = delivered;
        return delivered < n ? S_FALSE : S_OK;
    }

    HRESULT STDMETHODCALLTYPE Skip(ULONG n) override {
        if (position == -1) return S_FALSE;
        position += static_cast<long>(n);
        // The element function is called without a Variant, merely to ask whether an element
        // exists at the new position. It must therefore accept a null pointer.
        if (element && element(object, position, nullptr)) return S_OK;
        position = -1;
        return S_FALSE;
    }

    HRESULT STDMETHODCALLTYPE Reset() override {
        // Also revives an enumeration that has ended, since it replaces the -1.
        position = 0;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT **copy) override {
        if (!copy) return E_POINTER;
        *copy = new (std::nothrow) Enumerator(object, element);
        return *copy ? S_OK : E_OUTOFMEMORY;
    }

private:
    ~Enumerator() {
        if (object) object->Release();
    }

    LONG references = 1;
    IDispatch *object;
    OA_ELEMENTPROC element;
    long position = 0;
};

}  // namespace

}  // namespace qv

extern "C" IEnumVARIANT *WINAPI OA_CreateEnum(IDispatch *object, OA_ELEMENTPROC element) {
    // The caller owns the one reference; null means out of memory. A null element function gives
    // an enumerator that is empty from the start.
    return new (std::nothrow) qv::Enumerator(object, element);
}
