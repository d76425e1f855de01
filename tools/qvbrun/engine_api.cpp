// Binding qvbrun's exports by name.
#include "engine_api.h"

namespace {

// Fills one slot, with null when the export is absent. The name is recorded only while missing is
// still empty, so the first absent export is the one reported.
template <typename F>
bool BindOne(HMODULE dll, const char *name, F &slot, std::string &missing) {
    slot = reinterpret_cast<F>(reinterpret_cast<void *>(GetProcAddress(dll, name)));
    if (!slot && missing.empty()) missing = name;
    return slot != nullptr;
}

}  // namespace

// Binding goes on after a failure, and success is simply that no name was recorded.
bool EngineApi::Bind(std::string &missing) {
    // The library stays loaded, because the bound pointers lead into it.
    HMODULE dll = LoadLibraryW(L"QV_VUZ32.dll");
    if (!dll) {
        missing = "QV_VUZ32.dll";
        return false;
    }
    // Must come before the first BindOne: a leftover name would hide the real one and make Bind
    // fail.
    missing.clear();
    BindOne(dll, "CU_CreateCodeUnit", CreateCodeUnit, missing);
    BindOne(dll, "CB_CreateCallBack", CreateCallBack, missing);
    BindOne(dll, "CU_SetCallBack", SetCallBack, missing);
    BindOne(dll, "CU_Start", Start, missing);
    BindOne(dll, "CU_Run", Run, missing);
    BindOne(dll, "CU_Continue", Continue, missing);
    BindOne(dll, "CU_HaltAll", HaltAll, missing);
    BindOne(dll, "CU_IsStopped", IsStopped, missing);
    BindOne(dll, "CU_ErrorDesc", ErrorDesc, missing);
    BindOne(dll, "CU_ErrorLine", ErrorLine, missing);
    BindOne(dll, "CU_ErrorLineNum", ErrorLineNum, missing);
    BindOne(dll, "CU_ErrorMacroName", ErrorMacroName, missing);
    BindOne(dll, "QV_ErrorNumber", ErrorNumber, missing);
    BindOne(dll, "OA_SysAllocStringLenA", AllocStringLenA, missing);
    BindOne(dll, "OA_SysFreeStringA", FreeStringA, missing);
    BindOne(dll, "OA_InvokeErrorSilent", InvokeErrorSilent, missing);
    BindOne(dll, "OA_InvokeError", InvokeError, missing);
    return missing.empty();
}

bool EngineApi::BindDebugger(std::string &missing) {
    HMODULE dll = GetModuleHandleW(L"QV_VUZ32.dll");
    if (!dll) {
        missing = "QV_VUZ32.dll";
        return false;
    }
    BindOne(dll, "CU_ToggleBreak", ToggleBreak, missing);
    BindOne(dll, "CU_Step", Step, missing);
    BindOne(dll, "CU_IsActive", IsActive, missing);
    BindOne(dll, "CU_LineNum", LineNum, missing);
    BindOne(dll, "CU_LineNumPut", LineNumPut, missing);
    BindOne(dll, "CU_StackDepth", StackDepth, missing);
    BindOne(dll, "CU_CallersLine", CallersLine, missing);
    BindOne(dll, "CU_Evaluate", Evaluate, missing);
    BindOne(dll, "CU_EvaluatePut", EvaluatePut, missing);
    BindOne(dll, "CU_LoadedMacroName", LoadedMacroName, missing);
    BindOne(dll, "CU_MacroName", MacroName, missing);
    return missing.empty();
}

std::string EngineApi::TakeString(BSTRA s) const {
    if (!s) return std::string();
    // The length comes from the byte count stored before the string, so embedded zeros survive.
    // The copy is made before the engine's own function frees the original.
    std::string text(s, SysStringByteLen(reinterpret_cast<BSTR>(s)));
    FreeStringA(s);
    return text;
}
