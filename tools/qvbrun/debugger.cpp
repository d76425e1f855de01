// The command-line debugger: break points, running, stepping, evaluating and moving the
// next statement of a started macro. Its output is plain lines, stable enough to compare
// a scripted session with a transcript.
#include "debugger.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

struct BreakPoint {
    std::string module;   // the loaded module's name, as the engine knows it
    long line;
};

class Debugger {
public:
    explicit Debugger(DebugSession &session) : s_(session), api_(*session.api) {}

    // False when the session ends.
    bool Execute(const std::string &command, const std::string &argument);

private:
    using Handler = bool (Debugger::*)(const std::string &argument);
    struct CommandRow {
        const char *name;
        Handler handler;
    };
    static const CommandRow kCommands[];

    bool Break(const std::string &argument);
    bool Delete(const std::string &argument);
    bool Continue(const std::string &);
    bool StepInto(const std::string &);
    bool StepOver(const std::string &);
    bool StepOut(const std::string &);
    bool Print(const std::string &argument);
    bool Set(const std::string &argument);
    bool Where(const std::string &);
    bool Jump(const std::string &argument);
    bool Quit(const std::string &);

    bool Active() { return api_.Quiet(api_.IsActive)(s_.unit) != 0; }
    bool Stopped() { return api_.Quiet(api_.IsStopped)(s_.unit) != 0; }
    bool Running() { return Active() || Stopped(); }
    long Depth() { return api_.Quiet(api_.StackDepth)(s_.unit); }
    long Line() { return api_.Quiet(api_.LineNum)(s_.unit); }
    void ResumeIfStopped() {
        if (Stopped()) api_.Quiet(api_.Continue)(s_.unit);
    }
    bool RequireRun();
    void ReportPosition();
    std::string Reference(long depth);
    std::string ErrorText();
    bool FindModule(const std::string &spec, std::string &module, long &line);

    DebugSession &s_;
    const EngineApi &api_;
    std::vector<BreakPoint> breakPoints_;
    int errorsSeen_ = 0;
    bool errorStop_ = false;   // the macro stands where an unhandled error stopped it
};

// The rows are looked up in order; "continue" and "run" are the same command.
const Debugger::CommandRow Debugger::kCommands[] = {
    {"break", &Debugger::Break},   {"delete", &Debugger::Delete},
    {"run", &Debugger::Continue},  {"continue", &Debugger::Continue},
    {"step", &Debugger::StepInto}, {"next", &Debugger::StepOver},
    {"finish", &Debugger::StepOut}, {"print", &Debugger::Print},
    {"set", &Debugger::Set},       {"where", &Debugger::Where},
    {"jump", &Debugger::Jump},     {"quit", &Debugger::Quit},
};

std::string Trimmed(const std::string &text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::string BaseName(const std::string &path) {
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SameText(const std::string &a, const std::string &b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool ParseLine(const std::string &text, long &line) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    line = strtol(text.c_str(), nullptr, 10);
    return line > 0;
}

bool Debugger::Execute(const std::string &command, const std::string &argument) {
    for (const CommandRow &row : kCommands)
        if (command == row.name) return (this->*row.handler)(argument);
    s_.say("Unknown command \"" + command + "\".");
    return true;
}

// "LINE" names a line of the started macro; "MACRO:LINE" one of another loaded macro,
// named as loaded or by its file name with or without the extension.
bool Debugger::FindModule(const std::string &spec, std::string &module, long &line) {
    size_t colon = spec.rfind(':');
    std::string name = colon == std::string::npos ? s_.mainMacro : Trimmed(spec.substr(0, colon));
    if (!ParseLine(Trimmed(colon == std::string::npos ? spec : spec.substr(colon + 1)), line))
        return false;
    for (long i = 0;; ++i) {
        std::string loaded = api_.TakeString(api_.Quiet(api_.LoadedMacroName)(s_.unit, i));
        if (loaded.empty()) return false;
        std::string base = BaseName(loaded);
        std::string stem = base.substr(0, base.rfind('.'));
        if (SameText(name, loaded) || SameText(name, base) || SameText(name, stem)) {
            module = loaded;
            return true;
        }
    }
}

bool Debugger::Break(const std::string &argument) {
    std::string module;
    long line = 0;
    if (!FindModule(argument, module, line)) {
        s_.say("No loaded macro has a line \"" + argument + "\".");
        return true;
    }
    std::string where = BaseName(module) + ":" + std::to_string(line);
    for (const BreakPoint &b : breakPoints_)
        if (b.module == module && b.line == line) {
            s_.say("Break point already set at " + where + ".");
            return true;
        }
    if (!api_.Quiet(api_.ToggleBreak)(s_.unit, module.c_str(), line)) {
        s_.say("No executable statement at " + where + ".");
        return true;
    }
    breakPoints_.push_back({module, line});
    s_.say("Break point at " + where + ".");
    return true;
}

// "delete" removes every break point, "delete LINE" or "delete MACRO:LINE" one.
bool Debugger::Delete(const std::string &argument) {
    std::string module;
    long line = 0;
    bool all = argument.empty();
    if (!all && !FindModule(argument, module, line)) {
        s_.say("No loaded macro has a line \"" + argument + "\".");
        return true;
    }
    int removed = 0;
    for (size_t i = breakPoints_.size(); i-- > 0;) {
        const BreakPoint &b = breakPoints_[i];
        if (!all && !(b.module == module && b.line == line)) continue;
        api_.Quiet(api_.ToggleBreak)(s_.unit, b.module.c_str(), b.line);
        breakPoints_.erase(breakPoints_.begin() + static_cast<long>(i));
        ++removed;
    }
    if (!all && removed == 0) s_.say("No break point at " + BaseName(module) + ":" + std::to_string(line) + ".");
    else s_.say(std::string("Deleted ") + std::to_string(removed) + (removed == 1 ? " break point." : " break points."));
    return true;
}

// Every command that runs or moves the macro checks this first.
bool Debugger::RequireRun() {
    errorStop_ = false;
    if (Running()) return true;
    s_.say("The macro is not running.");
    return false;
}

bool Debugger::Continue(const std::string &) {
    if (!RequireRun()) return true;
    ResumeIfStopped();
    api_.Quiet(api_.Run)(s_.unit, 0);
    ReportPosition();
    return true;
}

bool Debugger::StepInto(const std::string &) {
    if (!RequireRun()) return true;
    ResumeIfStopped();
    api_.Quiet(api_.Step)(s_.unit);
    ReportPosition();
    return true;
}

// Steps past calls: a Step that enters one runs on until it returns (Run to the called
// depth ends when the depth falls below it), then steps to a new line at this depth.
bool Debugger::StepOver(const std::string &) {
    if (!RequireRun()) return true;
    long depth = Depth();
    long line = Line();
    ResumeIfStopped();
    api_.Quiet(api_.Step)(s_.unit);
    while (Active()) {
        long now = Depth();
        if (now > depth) api_.Quiet(api_.Run)(s_.unit, depth + 1);
        else if (now == depth && Line() == line) api_.Quiet(api_.Step)(s_.unit);
        else break;
    }
    ReportPosition();
    return true;
}

// Runs until the current procedure returns: the caller's line is then in progress.
bool Debugger::StepOut(const std::string &) {
    if (!RequireRun()) return true;
    long depth = Depth();
    ResumeIfStopped();
    // Main returns to no caller: finishing it runs the macro to its end.
    api_.Quiet(api_.Run)(s_.unit, depth > 1 ? depth : 0);
    ReportPosition();
    return true;
}

std::string Debugger::ErrorText() {
    return api_.TakeString(api_.Quiet(api_.ErrorDesc)(s_.unit));
}

bool Debugger::Print(const std::string &argument) {
    if (argument.empty()) {
        s_.say("print needs an expression.");
        return true;
    }
    std::string value = api_.TakeString(api_.Quiet(api_.Evaluate)(s_.unit, argument.c_str(), 0));
    std::string error = ErrorText();
    if (!error.empty() && value.empty()) s_.say("Error: " + error);
    else s_.say(argument + " = " + value);
    return true;
}

// "set TARGET = VALUE": the value text is assigned as Evaluate put takes it (a string
// in double quotes, a number as written).
bool Debugger::Set(const std::string &argument) {
    size_t equals = argument.find('=');
    std::string target = Trimmed(argument.substr(0, equals));
    if (equals == std::string::npos || target.empty()) {
        s_.say("set needs TARGET = VALUE.");
        return true;
    }
    std::string value = Trimmed(argument.substr(equals + 1));
    api_.Quiet(api_.EvaluatePut)(s_.unit, target.c_str(), 0, value.c_str());
    std::string error = ErrorText();
    if (!error.empty()) {
        s_.say("Error: " + error);
        return true;
    }
    return Print(target);
}

// A line reference with the module's folder left out: "[file|procedure#line] listing".
std::string Debugger::Reference(long depth) {
    std::string text = api_.TakeString(api_.Quiet(api_.CallersLine)(s_.unit, depth));
    size_t bar = text.find('|');
    if (text.size() > 1 && text[0] == '[' && bar != std::string::npos)
        text = "[" + BaseName(text.substr(1, bar - 1)) + text.substr(bar);
    return text;
}

bool Debugger::Where(const std::string &) {
    long depth = Depth();
    if (depth <= 0) {
        s_.say(Running() ? "No procedure is running yet." : "The macro is not running.");
        return true;
    }
    for (long i = 0; i < depth; ++i) s_.say("#" + std::to_string(i) + " " + Reference(i));
    return true;
}

bool Debugger::Jump(const std::string &argument) {
    long line = 0;
    bool stoppedByError = errorStop_;
    if (!RequireRun()) return true;
    if (!ParseLine(Trimmed(argument), line) || Depth() <= 0) {
        s_.say("jump needs a line of the running procedure.");
        errorStop_ = stoppedByError;
        return true;
    }
    api_.Quiet(api_.LineNumPut)(s_.unit, line);
    if (Line() != line) {
        s_.say("Line " + std::to_string(line) + " is not in the running procedure.");
        errorStop_ = stoppedByError;
    }
    ReportPosition();
    return true;
}

bool Debugger::Quit(const std::string &) { return false; }

// Where the macro stands after a command that ran it.
void Debugger::ReportPosition() {
    if (!Running()) {
        // The macro's modules are unloaded with its end, and their break points with them.
        breakPoints_.clear();
        s_.say("The macro has ended.");
        return;
    }
    if (Depth() <= 0) {
        s_.say("Stopped before Main.");
        return;
    }
    std::string module = api_.TakeString(api_.Quiet(api_.MacroName)(s_.unit));
    long line = Line();
    // An error reported since the last command stopped the macro, whatever stands there.
    if (s_.errors && *s_.errors != errorsSeen_) errorStop_ = true;
    if (s_.errors) errorsSeen_ = *s_.errors;
    bool atBreak = false;
    for (const BreakPoint &b : breakPoints_) atBreak |= b.module == module && b.line == line;
    const char *how = !Stopped() ? "At " : atBreak && !errorStop_ ? "Break point at " : "Stopped at ";
    s_.say(how + Reference(0));
}

}  // namespace

void RunDebugSession(DebugSession &session) {
    Debugger debugger(session);
    session.say("Stopped before Main.");
    char buffer[4096];
    while (fgets(buffer, sizeof buffer, stdin)) {
        std::string line(buffer);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        line = Trimmed(line);
        if (line.empty() || line[0] == '#') continue;
        session.say("(qvb) " + line);
        size_t blank = line.find(' ');
        std::string command = line.substr(0, blank);
        std::string argument = blank == std::string::npos ? std::string() : Trimmed(line.substr(blank + 1));
        if (!debugger.Execute(command, argument)) break;
    }
    session.api->Quiet(session.api->HaltAll)(session.unit);
}
