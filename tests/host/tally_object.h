// Tally: a host object made from a type description, the extension most host tests add,
// and TallyTest, a unit with one at hand. The implementation class has the description's
// functions in the order of its entries.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <functional>
#include <string>

#include "host_unit_fixture.h"

const wchar_t kTallyType[] =
    L"=Tally\n"
    L"Add&(n&)\n"
    L"Total& = NewTotal&\n"
    L"Label$ = NewLabel$";

class Tally {
public:
    virtual long STDMETHODCALLTYPE Add(long n) {
        if (onAdd) onAdd();
        return total += n;
    }
    virtual long STDMETHODCALLTYPE GetTotal() { return total; }
    virtual void STDMETHODCALLTYPE PutTotal(long value) { total = value; }
    virtual BSTR STDMETHODCALLTYPE GetLabel() { return SysAllocString(label.c_str()); }
    virtual void STDMETHODCALLTYPE PutLabel(BSTR value) { label = value ? value : L""; }

    long total = 0;
    std::wstring label;
    std::function<void()> onAdd;   // the host's code, run inside the macro's statement
};

// The dispatch object's destroy function: the tests own their Tally.
inline void WINAPI ForgetTally(void *, void *) {}

// A unit with a Tally object ready to be added as an extension.
class TallyTest : public HostUnitTest {
protected:
    void SetUp() override {
        HostUnitTest::SetUp();
        type = OA_CreateTypeW(kTallyType);
        ASSERT_NE(type, nullptr);
        object = OA_CreateDispatch(type, ForgetTally, &tally, &tally.label);
        ASSERT_NE(object, nullptr);
    }
    void TearDown() override {
        HostUnitTest::TearDown();
        if (object) object->Release();
        if (type) type->Release();
    }

    ITypeInfo *type = nullptr;
    IDispatch *object = nullptr;
    Tally tally;
};
