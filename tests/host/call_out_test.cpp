// Every kind of call out of the engine runs with the engine left: from inside the call,
// another thread takes the engine lock (a guarded request on a second unit answers) and
// the host's floating-point control word is in force, not the engine's.
#include <gtest/gtest.h>

#include <float.h>

#include <string>

#include "host_unit_fixture.h"

namespace {

constexpr unsigned kFloatMask = _MCW_EM | _MCW_RC | _MCW_PC | _MCW_IC;
// Unlike the engine's word (round to nearest, 53 bits), so a leak of either shows.
constexpr unsigned kHostFloat = _MCW_EM | _RC_CHOP | _PC_64 | _IC_AFFINE;
constexpr DWORD kLockWait = 5000;

enum Kind { Names, Method, DefaultValue, NewEnum, Fetch, LastRelease, Declared, CallBack, kKinds };

const char *const kKindNames[kKinds] = {"GetIDsOfNames", "Invoke",      "default property",
                                        "new enumerator", "Next",       "last Release",
                                        "Declare call",  "callback"};

struct Seen {
    int calls = 0;
    int lockHeld = 0;     // the other thread could not take the engine lock
    int engineFloat = 0;  // the control word was not the host's
};

Seen seen[kKinds];
ICodeUnit *otherUnit = nullptr;

DWORD WINAPI AskOtherUnit(void *) {
    VARIANT_BOOL active = VARIANT_FALSE;
    otherUnit->IsActive(&active);
    return 0;
}

// Runs inside a call out: a thread of its own must get through a guarded request.
void Observe(Kind kind) {
    Seen &s = seen[kind];
    ++s.calls;
    if ((_control87(0, 0) & kFloatMask) != kHostFloat) ++s.engineFloat;
    HANDLE thread = CreateThread(nullptr, 0, AskOtherUnit, nullptr, 0, nullptr);
    if (!thread) return;
    if (WaitForSingleObject(thread, kLockWait) != WAIT_OBJECT_0) {
        ++s.lockHeld;
        // It gets the lock once the engine takes its turn back; let it finish then.
        CloseHandle(thread);
        return;
    }
    CloseHandle(thread);
}

// An enumerator over 1 and 2 that observes its Next calls and its last release.
class ProbeEnum final : public IEnumVARIANT {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override {
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IEnumVARIANT)) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = this;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        if (--references_) return references_;
        Observe(LastRelease);
        delete this;
        return 0;
    }
    HRESULT STDMETHODCALLTYPE Next(ULONG count, VARIANT *out, ULONG *fetched) override {
        Observe(Fetch);
        ULONG given = 0;
        for (; given < count && position_ < 2; ++given) {
            VariantInit(&out[given]);
            V_VT(&out[given]) = VT_I4;
            V_I4(&out[given]) = ++position_;
        }
        if (fetched) *fetched = given;
        return given == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reset() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT **) override { return E_NOTIMPL; }

private:
    ULONG references_ = 1;
    long position_ = 0;
};

// A late-bound host object: Touch, Make (a new probe), a default value of 7 and an
// enumerator; every entry observes the call.
class Probe final : public IDispatch {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override {
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IDispatch)) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = this;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        if (--references_) return references_;
        Observe(LastRelease);
        delete this;
        return 0;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo **type) override {
        *type = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR *names, UINT count, LCID,
                                            DISPID *ids) override {
        Observe(Names);
        static const wchar_t *const kMembers[] = {L"Touch", L"Make"};
        HRESULT hr = S_OK;
        for (UINT i = 0; i < count; ++i) {
            ids[i] = DISPID_UNKNOWN;
            for (DISPID m = 0; m < 2; ++m)
                if (_wcsicmp(names[i], kMembers[m]) == 0) ids[i] = m + 1;
            if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
        }
        return hr;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS *, VARIANT *result,
                                     EXCEPINFO *, UINT *) override {
        VARIANT ignored;
        if (!result) result = &ignored;
        VariantInit(result);
        switch (id) {
        case 1:
            Observe(Method);
            return S_OK;
        case 2:
            Observe(Method);
            V_VT(result) = VT_DISPATCH;
            V_DISPATCH(result) = new Probe;
            return S_OK;
        case DISPID_VALUE:
            Observe(DefaultValue);
            V_VT(result) = VT_I4;
            V_I4(result) = 7;
            return S_OK;
        case DISPID_NEWENUM:
            Observe(NewEnum);
            V_VT(result) = VT_UNKNOWN;
            V_UNKNOWN(result) = new ProbeEnum;
            return S_OK;
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    ULONG references_ = 1;
};

}  // namespace

// Reached from a macro through Declare: the test program exports it (no arguments, so
// the standard-call and C conventions agree).
extern "C" __declspec(dllexport) long ProbeDeclared() {
    Observe(Declared);
    return 5;
}

namespace {

class CallOutTest : public HostUnitTest {
protected:
    void SetUp() override {
        HostUnitTest::SetUp();
        otherUnit = static_cast<ICodeUnit *>(QV_CreateCodeUnit());
        ASSERT_NE(otherUnit, nullptr);
        for (Seen &s : seen) s = Seen();
        callback.onPrint = [](FakeCallBack &) { Observe(CallBack); };
        saved = _control87(0, 0) & kFloatMask;
        _control87(kHostFloat, kFloatMask);
    }
    void TearDown() override {
        _control87(saved, kFloatMask);
        HostUnitTest::TearDown();
        if (otherUnit) otherUnit->Release();
        otherUnit = nullptr;
    }

    long Run(const std::wstring &text) {
        const wchar_t *name = L"C:\\M\\callout.qvb";
        callback.macros[name] = text;
        BSTR macro = SysAllocString(name);
        VARIANT_BOOL ok = 0;
        EXPECT_EQ(unit->Start(macro, &ok), S_OK);
        SysFreeString(macro);
        if (ok != VARIANT_TRUE) return QV_ErrorNumber(unit) ? QV_ErrorNumber(unit) : -1;
        VARIANT_BOOL active = VARIANT_TRUE;
        EXPECT_EQ(unit->Run(0, &active), S_OK);
        return QV_ErrorNumber(unit);
    }

    unsigned saved = 0;
};

TEST_F(CallOutTest, EveryKindRunsWithTheEngineLeft) {
    Probe *probe = new Probe;
    AddExtension(L"App.", probe);
    probe->Release();
    EXPECT_EQ(Run(L"Declare Function ProbeDeclared Lib \"qv_host_tests.exe\" () As Long\r\n"
                  L"Sub Main\r\n"
                  L"    Dim o As Variant\r\n"
                  L"    Dim n As Long\r\n"
                  L"    Dim x As Variant\r\n"
                  L"    App.Touch\r\n"
                  L"    Set o = App.Make\r\n"
                  L"    n = o\r\n"
                  L"    For Each x In o\r\n"
                  L"        n = n + x\r\n"
                  L"    Next x\r\n"
                  L"    Set o = Nothing\r\n"
                  L"    n = n + ProbeDeclared()\r\n"
                  L"    Debug.Print CStr(n)\r\n"
                  L"End Sub\r\n"),
              0);
    EXPECT_EQ(callback.printed, (std::vector<std::wstring>{L"15\r\n"}));
    for (int k = 0; k < kKinds; ++k) {
        EXPECT_GT(seen[k].calls, 0) << kKindNames[k] << " was never called";
        EXPECT_EQ(seen[k].lockHeld, 0) << kKindNames[k] << " ran with the engine lock held";
        EXPECT_EQ(seen[k].engineFloat, 0) << kKindNames[k] << " ran with the engine's control word";
    }
}

}  // namespace
