// A CodeUnit created through the exports with a fake callback installed, shared by the
// host tests, with helpers for its requests and RunMain to run a few lines as a macro's
// Main; Take, which turns a BSTR result into a string and frees it; and CreateByProgId.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "../unit/fake_callback.h"
#include "quorvel.h"

inline std::wstring Take(BSTR text) {
    std::wstring result = text ? std::wstring(text, SysStringLen(text)) : std::wstring();
    SysFreeString(text);
    return result;
}

// An in-process automation server's object by its program identifier, or null.
inline IDispatch *CreateByProgId(const wchar_t *progId) {
    CLSID clsid;
    IDispatch *object = nullptr;
    if (FAILED(CLSIDFromProgID(progId, &clsid))) return nullptr;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                reinterpret_cast<void **>(&object))))
        return nullptr;
    return object;
}

class HostUnitTest : public ::testing::Test {
protected:
    void SetUp() override {
        CODEUNIT created = QV_CreateCodeUnit();
        ASSERT_NE(created, nullptr);
        unit = static_cast<ICodeUnit *>(created);
        ASSERT_EQ(unit->SetCallBack(&callback), S_OK);
    }
    void TearDown() override {
        if (unit) unit->Release();
    }

    void AddExtension(const wchar_t *name, IDispatch *object) {
        BSTR text = SysAllocString(name);
        EXPECT_EQ(unit->AddExtension(text, object), S_OK);
        SysFreeString(text);
    }

    bool Load(const wchar_t *name) { return Request(&ICodeUnit::Load, name); }
    bool Start(const wchar_t *name) { return Request(&ICodeUnit::Start, name); }
    bool Unload(const wchar_t *name) { return Request(&ICodeUnit::Unload, name); }
    bool IsMacro(const wchar_t *name) { return Request(&ICodeUnit::IsMacro, name); }

    bool Request(HRESULT (STDMETHODCALLTYPE ICodeUnit::*request)(BSTR, VARIANT_BOOL *),
                 const wchar_t *name) {
        BSTR text = SysAllocString(name);
        VARIANT_BOOL ok = 0;
        HRESULT hr = (unit->*request)(text, &ok);
        SysFreeString(text);
        EXPECT_EQ(hr, S_OK);
        return ok == VARIANT_TRUE;
    }

    // Starts a macro whose Main holds the lines and runs it to its end; answers the error
    // number it left (0 when none; -1 when it did not start without one).
    long RunMain(const std::wstring &body, const wchar_t *name = L"C:\\M\\main.qvb") {
        callback.macros[name] = L"Sub Main\r\n" + body + L"End Sub\r\n";
        BSTR text = SysAllocString(name);
        VARIANT_BOOL ok = 0;
        EXPECT_EQ(unit->Start(text, &ok), S_OK);
        SysFreeString(text);
        if (ok != VARIANT_TRUE) return QV_ErrorNumber(unit) ? QV_ErrorNumber(unit) : -1;
        VARIANT_BOOL active = VARIANT_TRUE;
        EXPECT_EQ(unit->Run(0, &active), S_OK);
        long number = QV_ErrorNumber(unit);
        VARIANT_BOOL halted = 0;
        if (number) unit->HaltAll(&halted);
        return number;
    }

    FakeCallBack callback;
    ICodeUnit *unit = nullptr;
};
