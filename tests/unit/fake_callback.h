// A CallBack for tests: answers the five methods by name, records every call and
// serves macro texts from a table, so that no test shows a message box.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <map>
#include <string>
#include <vector>

// Stands in for a host object that is called late-bound: a caller asks GetIDsOfNames for the
// number of a method and then hands that number to Invoke. Invoke first records the call in the
// public members and then runs the matching hook if a test has set one, so a hook already sees its
// own call in the record. The numbers are positions in kNames plus one, so that table and the
// switch in Invoke must change together. Nothing here clears the records; they grow until a test
// empties them.
class FakeCallBack : public IDispatch {
public:
    std::vector<int> notifications;
    std::vector<std::wstring> printed;
    std::vector<std::wstring> macrosRead;
    std::map<std::wstring, std::wstring> macros;
    int doEventsCalls = 0;
    // Called from Notify with the code, for tests that act inside a callback.
    void (*onNotify)(FakeCallBack &self, int code) = nullptr;
    void (*onDoEvents)(FakeCallBack &self) = nullptr;
    void (*onPrint)(FakeCallBack &self) = nullptr;   // after the text is recorded
    void *user = nullptr;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **object) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
            *object = this;
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    // Only counts: reaching zero deletes nothing, so the object can be a member or a local whose
    // lifetime the test controls.
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR *names, UINT count, LCID,
                                            DISPID *ids) override {
        static const wchar_t *const kNames[] = {L"DebugPrint", L"DoEvents", L"Notify",
                                                L"ReadMacro", L"Window"};
        // A request that also asks for argument names has a count above 1 and is refused with ids
        // untouched.
        if (count != 1) return DISP_E_UNKNOWNNAME;
        for (DISPID i = 0; i < 5; ++i)
            if (_wcsicmp(names[0], kNames[i]) == 0) {
                ids[0] = i + 1;
                return S_OK;
            }
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS *params,
                                     VARIANT *result, EXCEPINFO *, UINT *) override {
        // Arguments arrive reversed: the code unit is the last one.
        VARIANT *args = params->rgvarg;
        switch (id) {
        case 1:
            // A null BSTR means an empty string, but a std::wstring must not be built from a null
            // pointer.
            printed.push_back(V_BSTR(&args[0]) ? V_BSTR(&args[0]) : L"");
            if (onPrint) onPrint(*this);
            return S_OK;
        case 2:
            ++doEventsCalls;
            if (onDoEvents) onDoEvents(*this);
            return S_OK;
        case 3:
            notifications.push_back(V_I2(&args[0]));
            if (onNotify) onNotify(*this, V_I2(&args[0]));
            return S_OK;
        case 4: {
            std::wstring name = V_BSTR(&args[0]) ? V_BSTR(&args[0]) : L"";
            macrosRead.push_back(name);
            VariantInit(result);
            auto found = macros.find(name);
            // An unknown name still succeeds and leaves the result VT_EMPTY, while a known macro
            // with empty text gives a VT_BSTR.
            if (found == macros.end()) return S_OK;
            V_VT(result) = VT_BSTR;
            // The string is a fresh allocation that the caller owns and has to clear.
            V_BSTR(result) = SysAllocString(found->second.c_str());
            return S_OK;
        }
        case 5:
            VariantInit(result);
            V_VT(result) = VT_I4;
            V_I4(result) = 0;
            return S_OK;
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    }

    long references = 1;
};
