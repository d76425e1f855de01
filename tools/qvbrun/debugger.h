// qvbrun --debug: a command-line debugger over a started macro, driven by commands read
// from standard input one a line, through the DLL's exported functions only.
#pragma once

#include <functional>
#include <string>

#include "engine_api.h"

struct DebugSession {
    const EngineApi *api = nullptr;
    CODEUNIT unit = nullptr;
    std::string mainMacro;                              // the name the macro was started by
    std::function<void(const std::string &)> say;       // one line of the debugger's output
    const int *errors = nullptr;                        // unhandled errors reported so far
};

// Reads and carries out commands until "quit" or the end of input, then halts the unit.
void RunDebugSession(DebugSession &session);
