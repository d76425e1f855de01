// Helpers for operator and expression tests: compact operand descriptions, Variants
// made from them, a readable form of a result, and the error an operation raised.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <math.h>
#include <stdio.h>

#include <string>

#include "core/condition_flags.h"
#include "engine_fixture.h"

namespace qv::testing {

// One operand or expected result: a Variant type with a number or a text. Currency
// numbers are written unscaled (1.5 for 1.5@), Booleans as -1 or 0.
struct V {
    VARTYPE vt;
    double number = 0;
    const wchar_t *text = nullptr;
};

inline V I2(double n) { return {VT_I2, n}; }
inline V I4(double n) { return {VT_I4, n}; }
inline V R4(double n) { return {VT_R4, n}; }
inline V R8(double n) { return {VT_R8, n}; }
inline V Cy(double n) { return {VT_CY, n}; }
inline V Dt(double n) { return {VT_DATE, n}; }
inline V Bool(bool b) { return {VT_BOOL, b ? -1.0 : 0.0}; }
inline V U1(double n) { return {VT_UI1, n}; }
inline V Str(const wchar_t *s) { return {VT_BSTR, 0, s}; }
inline V Err(double code) { return {VT_ERROR, code}; }
inline const V kNull = {VT_NULL};
inline const V kEmpty = {VT_EMPTY};

// The Variant for v; the caller clears it.
inline VARIANT Make(const V &v) {
    VARIANT out;
    VariantInit(&out);
    V_VT(&out) = v.vt;
    switch (v.vt) {
    case VT_I2: V_I2(&out) = static_cast<SHORT>(v.number); break;
    case VT_I4: V_I4(&out) = static_cast<LONG>(v.number); break;
    case VT_R4: V_R4(&out) = static_cast<float>(v.number); break;
    case VT_R8: V_R8(&out) = v.number; break;
    case VT_CY: V_CY(&out).int64 = llround(v.number * 10000); break;
    case VT_DATE: V_DATE(&out) = v.number; break;
    case VT_BOOL: V_BOOL(&out) = v.number ? VARIANT_TRUE : VARIANT_FALSE; break;
    case VT_UI1: V_UI1(&out) = static_cast<BYTE>(v.number); break;
    case VT_ERROR: V_ERROR(&out) = static_cast<SCODE>(v.number); break;
    case VT_BSTR: V_BSTR(&out) = SysAllocString(v.text); break;
    default: break;
    }
    return out;
}

// "I2 5", "BSTR \"ab\"", "NULL": type and value, for failure messages and comparison.
inline std::string Describe(const VARIANT &v) {
    char buffer[128];
    switch (V_VT(&v)) {
    case VT_EMPTY: return "Empty";
    case VT_NULL: return "Null";
    case VT_I2: snprintf(buffer, sizeof buffer, "I2 %d", V_I2(&v)); break;
    case VT_I4: snprintf(buffer, sizeof buffer, "I4 %ld", static_cast<long>(V_I4(&v))); break;
    case VT_R4: snprintf(buffer, sizeof buffer, "R4 %.9g", V_R4(&v)); break;
    case VT_R8: snprintf(buffer, sizeof buffer, "R8 %.17g", V_R8(&v)); break;
    case VT_CY: snprintf(buffer, sizeof buffer, "CY %.4f", V_CY(&v).int64 / 10000.0); break;
    case VT_DATE: snprintf(buffer, sizeof buffer, "DATE %.17g", V_DATE(&v)); break;
    case VT_BOOL: return V_BOOL(&v) ? "BOOL True" : "BOOL False";
    case VT_UI1: snprintf(buffer, sizeof buffer, "UI1 %u", V_UI1(&v)); break;
    case VT_ERROR: snprintf(buffer, sizeof buffer, "ERROR %ld", static_cast<long>(V_ERROR(&v))); break;
    case VT_BSTR: {
        std::string s = "BSTR \"";
        for (const wchar_t *p = V_BSTR(&v); p && *p; ++p) s += static_cast<char>(*p);
        return s + "\"";
    }
    default: snprintf(buffer, sizeof buffer, "vt %u", V_VT(&v)); break;
    }
    return buffer;
}

inline std::string Describe(const V &v) {
    VARIANT made = Make(v);
    std::string s = Describe(made);
    VariantClear(&made);
    return s;
}

// The error raised since the last call (0 for none), and clears it.
int TakeError();

// A CodeUnit's context with an evaluation in progress, so that raised errors are kept
// in the error record where TakeError reads them.
class OperatorTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        context->PushEvaluation(evaluation);
    }
    void TearDown() override {
        TakeError();
        context->PopEvaluation(evaluation);
        EngineTest::TearDown();
    }
    qv::Evaluation evaluation;
};

}  // namespace qv::testing
