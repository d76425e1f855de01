// The CU_ wrappers: each converts its ANSI arguments, calls the CodeUnit's slot and
// turns a failure into an empty result and a report.
#include <windows.h>
#include <oleauto.h>

#include "host/code_unit.h"
#include "host/export_errors.h"
#include "quorvel.h"

namespace {

ICodeUnit *AsUnit(CODEUNIT unit) { return static_cast<ICodeUnit *>(unit); }

// A wide result as an ANSI byte-length string; empty becomes null.
BSTRA Narrowed(BSTR text) {
    BSTRA result = OA_AsciiFromBSTRW(text);
    SysFreeString(text);
    return result;
}

template <typename Slot>
BSTRA StringResult(const wchar_t *function, CODEUNIT unit, Slot slot) {
    if (!unit) {
        qv::ReportNullUnit(function);
        return nullptr;
    }
    BSTR text = nullptr;
    HRESULT hr = slot(AsUnit(unit), &text);
    if (FAILED(hr)) {
        qv::ReportFailedOperation(function, hr);
        return nullptr;
    }
    return Narrowed(text);
}

}  // namespace

extern "C" {

CODEUNIT WINAPI QV_CreateCodeUnit(void) { return qv::CodeUnit::Create(nullptr); }

CODEUNIT WINAPI QV_CodeCreate(ITypeInfo *typeInfo, void *) { return qv::CodeUnit::Create(typeInfo); }

CODEUNIT WINAPI CU_CreateCodeUnit(void) { return QV_CreateCodeUnit(); }

long WINAPI QV_ErrorNumber(CODEUNIT unit) {
    return unit ? static_cast<qv::CodeUnit *>(AsUnit(unit))->ErrorNumber() : 0;
}

BSTRA WINAPI CU_Version(CODEUNIT unit) {
    return StringResult(L"CU_Version", unit, [](ICodeUnit *u, BSTR *t) { return u->Version(t); });
}

BSTRA WINAPI CU_Caption(CODEUNIT unit) {
    return StringResult(L"CU_Caption", unit, [](ICodeUnit *u, BSTR *t) { return u->get_Caption(t); });
}

}  // extern "C"
