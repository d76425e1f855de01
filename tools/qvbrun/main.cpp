// qvbrun: the command-line host. Runs one macro file (or, with --batch, every file
// named on standard input, each in a fresh CodeUnit) through the DLL's exported
// functions only, printing Debug.Print output to stdout as it arrives.
//
//   qvbrun [--trace] FILE.qvb [command text]
//   qvbrun --batch [--trace] < list-of-files
//   qvbrun --debug FILE.qvb [command text] < commands
//
// Exit codes: 0 success, 1 compile error, 2 unhandled run-time error, 3 the engine
// cannot run macros (an export is missing), 4 bad usage or unreadable input.
#include <fcntl.h>
#include <io.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "debugger.h"
#include "engine_api.h"
#include "macro_files.h"

namespace {

enum ExitCode { Success = 0, CompileFailed = 1, RunFailed = 2, EngineIncomplete = 3, BadUsage = 4 };

enum class Phase { Compile, Run };

// What the callbacks of one macro run share.
struct RunState {
    const EngineApi *api = nullptr;
    std::wstring mainMacro;
    Phase phase = Phase::Compile;
    int compileErrors = 0;
    int runErrors = 0;
    bool batch = false;
    bool debug = false;     // errors go to stdout, in order with the debugger's lines
    bool atLineStart = true;
};

void WriteOut(RunState &state, const char *text, size_t n) {
    if (n == 0) return;
    fwrite(text, 1, n, stdout);
    fflush(stdout);
    state.atLineStart = text[n - 1] == '\n';
}

// "FILE(LINE): error NUMBER: DESCRIPTION" and the line text, to stderr (or, in batch
// mode, to stdout behind a marker so the runner sees it in order with the output).
void PrintErrorRecord(RunState &state, CODEUNIT unit) {
    const EngineApi &api = *state.api;
    std::string name = api.TakeString(api.Quiet(api.ErrorMacroName)(unit));
    // A debugger transcript names macros by their file names, wherever they are.
    if (state.debug) name = name.substr(name.find_last_of("\\/") + 1);
    std::string desc = api.TakeString(api.Quiet(api.ErrorDesc)(unit));
    std::string line = api.TakeString(api.Quiet(api.ErrorLine)(unit));
    long lineNum = api.Quiet(api.ErrorLineNum)(unit);
    long number = api.ErrorNumber(unit);
    char head[64];
    snprintf(head, sizeof head, "(%ld): error %ld: ", lineNum, number);
    std::string report = name + head + desc;
    if (state.batch) {
        if (!state.atLineStart) WriteOut(state, "\n", 1);
        std::string marker = "##qvb## error " + report + "\n";
        WriteOut(state, marker.data(), marker.size());
        return;
    }
    FILE *out = state.debug ? stdout : stderr;
    if (state.debug && !state.atLineStart) WriteOut(state, "\n", 1);
    fprintf(out, "%s\n", report.c_str());
    if (!line.empty()) fprintf(out, "    %s\n", line.c_str());
    fflush(out);
}

void WINAPI HostDebugPrint(CODEUNIT, const char *text, DWORD_PTR user) {
    auto &state = *reinterpret_cast<RunState *>(user);
    if (text) WriteOut(state, text, strlen(text));
}

void WINAPI HostDoEvents(CODEUNIT, DWORD_PTR) {
    MSG msg;
    for (int i = 0; i < 100 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void WINAPI HostNotify(CODEUNIT unit, short type, DWORD_PTR user) {
    auto &state = *reinterpret_cast<RunState *>(user);
    if (type != 5) return;  // 5: an error record is ready to be read
    (state.phase == Phase::Compile ? state.compileErrors : state.runErrors)++;
    PrintErrorRecord(state, unit);
}

BSTRA WINAPI HostReadMacro(CODEUNIT, const char *name, DWORD_PTR user) {
    auto &state = *reinterpret_cast<RunState *>(user);
    if (!name || !*name) return nullptr;
    std::string text;
    if (!ReadMacroText(ResolveMacroPath(state.mainMacro, Widen(name)), text)) return nullptr;
    text = WithCarriageReturns(text);
    text.push_back('\x1a');  // the end-of-text mark the compiler cuts at
    return state.api->AllocStringLenA(text.data(), static_cast<UINT>(text.size()));
}

HWND WINAPI HostWindow(DWORD_PTR) { return nullptr; }

// A line of the debugger's own, always on a line of its own.
void Say(RunState &state, const std::string &text) {
    if (!state.atLineStart) WriteOut(state, "\n", 1);
    std::string line = text + "\n";
    WriteOut(state, line.data(), line.size());
}

enum class Mode { Run, Trace, Debug };

int RunMacro(const EngineApi &api, const std::wstring &file, const std::wstring &command,
             Mode mode, bool batch) {
    RunState state;
    state.api = &api;
    state.mainMacro = file;
    state.batch = batch;
    state.debug = mode == Mode::Debug;
    bool trace = mode == Mode::Trace;

    CODEUNIT unit = api.CreateCodeUnit();
    if (!unit) {
        fprintf(stderr, "qvbrun: the engine could not create a CodeUnit\n");
        return EngineIncomplete;
    }
    CallBackTable table = {HostDebugPrint, HostDoEvents, HostNotify, HostReadMacro, HostWindow};
    IDispatch *callback = api.CreateCallBack(nullptr, &table, reinterpret_cast<DWORD_PTR>(&state));
    api.Quiet(api.SetCallBack)(unit, callback);
    if (callback) callback->Release();

    std::string start = "\"" + Narrow(file) + "\"";
    if (!command.empty()) start += " " + Narrow(command);
    int result = Success;
    if (!api.Quiet(api.Start)(unit, start.c_str())) {
        result = CompileFailed;
        if (api.InvokeError()) {
            // The call itself failed: the engine answered with a failure code.
            fprintf(stderr, "qvbrun: this engine cannot run macros yet (CU_Start failed)\n");
            result = EngineIncomplete;
        } else if (state.compileErrors == 0) {
            std::string text = Narrow(file) + "(0): error 0: the macro could not be started";
            if (batch) text = "##qvb## error " + text;
            fprintf(batch ? stdout : stderr, "%s\n", text.c_str());
        }
    } else if (state.debug) {
        state.phase = Phase::Run;
        DebugSession session;
        session.api = &api;
        session.unit = unit;
        session.mainMacro = Narrow(file);
        session.say = [&state](const std::string &text) { Say(state, text); };
        session.errors = &state.runErrors;
        RunDebugSession(session);
        if (state.runErrors > 0) result = RunFailed;
    } else {
        state.phase = Phase::Run;
        // A Stop statement leaves the macro stopped without an error; a command-line
        // host has no debugger to resume from, so it continues at once.
        auto resumable = [&] {
            return state.runErrors == 0 && api.Quiet(api.IsStopped)(unit) &&
                   api.Quiet(api.Continue)(unit);
        };
        while (api.Quiet(api.Run)(unit, trace ? -1 : 0) || resumable()) {
        }
        if (state.runErrors > 0) result = RunFailed;
    }
    api.Quiet(api.HaltAll)(unit);
    unit->Release();
    if (batch && !state.atLineStart) WriteOut(state, "\n", 1);
    return result;
}

int RunBatch(const EngineApi &api, bool trace) {
    char line[4096];
    int worst = Success;
    while (fgets(line, sizeof line, stdin)) {
        std::string path(line);
        while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
        if (path.empty()) continue;
        printf("##qvb## begin %s\n", path.c_str());
        fflush(stdout);
        int rc = RunMacro(api, Widen(path.c_str()), L"", trace ? Mode::Trace : Mode::Run, true);
        printf("##qvb## exit %d\n", rc);
        fflush(stdout);
        if (rc > worst) worst = rc;
    }
    return worst;
}

int Usage() {
    fprintf(stderr, "usage: qvbrun [--trace] FILE.qvb [command text]\n"
                    "       qvbrun --batch [--trace] < files\n"
                    "       qvbrun --debug FILE.qvb [command text] < commands\n");
    return BadUsage;
}

}  // namespace

int wmain(int argc, wchar_t **argv) {
    _setmode(_fileno(stdout), _O_BINARY);
    // A console host wants no message box for a drive that is not ready or a file that
    // cannot be opened; with the engine's own mode its calls out need not switch it.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    bool trace = false, batch = false, debug = false;
    int i = 1;
    for (; i < argc && argv[i][0] == L'-' && argv[i][1] == L'-'; ++i) {
        std::wstring option = argv[i];
        if (option == L"--trace") trace = true;
        else if (option == L"--batch") batch = true;
        else if (option == L"--debug") debug = true;
        else return Usage();
    }
    EngineApi api;
    std::string missing;
    if (!api.Bind(missing)) {
        fprintf(stderr, "qvbrun: this engine cannot run macros yet (%s is not exported)\n",
                missing.c_str());
        return EngineIncomplete;
    }
    if (debug && (batch || trace)) return Usage();
    if (debug && !api.BindDebugger(missing)) {
        fprintf(stderr, "qvbrun: this engine cannot debug macros yet (%s is not exported)\n",
                missing.c_str());
        return EngineIncomplete;
    }
    if (batch) return i == argc ? RunBatch(api, trace) : Usage();
    if (i >= argc) return Usage();
    std::wstring file = argv[i++];
    std::wstring command;
    for (; i < argc; ++i) command += (command.empty() ? L"" : L" ") + std::wstring(argv[i]);
    return RunMacro(api, file, command, debug ? Mode::Debug : trace ? Mode::Trace : Mode::Run, false);
}
