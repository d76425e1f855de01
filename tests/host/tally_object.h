// Tally: a host object made from a type description, the extension most host tests add.
// Its implementation class has the description's functions in the order of its entries.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <functional>
#include <string>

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
