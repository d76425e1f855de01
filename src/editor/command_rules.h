// When each command is enabled: a snapshot of the editor's state and the rules over it,
// kept apart from the window so every rule can be checked without one.
#pragma once

#include <cstdint>

#include "editor/commands.h"

namespace qv::editor {

// The control ids of the editor's children.
enum ChildId : int {
    kToolbarId = 100,
    kTabbarId = 101,
    kImmediateId = 102,
    kWatchId = 103,
    kStackId = 104,
    kLoadedId = 105,
    kEditId = 106,
    kStatusId = 107,
};

struct CommandContext {
    unsigned styles = 0;           // the BES_ bits of the control window
    bool codeUnit = false;         // the control has a code unit
    bool idle = true;              // the code unit is idle
    bool executing = false;        // CU_IsActive
    bool stopped = false;          // stopped at a statement
    bool loadedNotRun = false;     // a macro is loaded in load mode
    bool loadMode = false;
    int focusedChild = kEditId;
    bool focusedLocked = false;    // the focused child is read-only
    bool editLocked = false;       // the editing area is read-only
    bool focusedCanUndo = false;
    bool focusedSelection = false;
    bool focusedHasText = false;
    bool clipboardText = false;
    bool toolbarShown = false;
    bool sheetModified = false;
    bool richEdit = false;

    bool Design() const { return !codeUnit || (idle && !loadedNotRun); }
    bool Break() const { return codeUnit && stopped; }
    bool Evaluable() const { return codeUnit && !executing; }
    bool EditorText() const { return focusedChild == kEditId && focusedHasText; }
};

// Bit n stands for command 100 + n.
using CommandSet = uint64_t;

constexpr CommandSet CommandBit(int number) { return CommandSet{1} << (number - kFirstCommand); }

// The enabled set after a refresh: commands with a rule take it; the others keep their
// bit from `previous`. Commands whose subsystem is not part of this build stay disabled.
CommandSet RefreshCommands(const CommandContext &context, CommandSet previous);

// Whether a command has a rule of its own (the others keep their enabled state).
bool HasRule(int number);

// Whether the command's work is part of this build.
bool IsBuilt(int number);

}  // namespace qv::editor
