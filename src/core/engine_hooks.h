// EngineHooks: every operation a lower layer needs from a higher one, in one struct. The
// lower layer declares the hook's shape here and calls through it; the library's attach
// step (host/engine_state.cpp) fills in the whole struct once, before the first CodeUnit
// exists, so no hook is installed by a static constructor and all of them are listed
// in one place. A hook is null only before that; each caller says what it does then.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <stdint.h>

namespace qv {

class BinaryStream;
class InteractiveHost;
class CallFrame;
class DialogDescription;
class DialogServices;
class Value;
class LanguageServices;
class ModuleLinks;
class EngineContext;
class Statement;
using TypeCode = uint16_t;   // as values/type_code.h has it; a mismatch does not compile

struct EngineHooks {
    // Recording a raised error in the current context (engine/runtime_error).
    void (*raise)(int number, const wchar_t *text, long datum);
    // The host callback scope a call out opens (host/engine_guard): leave answers what
    // reenter takes back.
    void *(*leaveForCallOut)(EngineContext &context);
    void (*reenterAfterCallOut)(EngineContext &context, void *left);

    // values: the TypeCode of a known object class's default member (0 when the class
    // or its default member is unknown; null: classes have no default member).
    TypeCode (*defaultMemberType)(TypeCode classCode);
    // values: the interface a variable of a known object class requires (false, or a
    // null hook: any object will do).
    bool (*classInterface)(TypeCode classCode, IID *iid);
    // values: the open file stream of a number (null: no streams are open).
    BinaryStream *(*openStream)(int streamNumber);
    // values: a Variant that holds an object, indexed: its default member called with the
    // indexes (mode 1, read) or given the value below it (an assignment mode), the stack
    // effect of an array's Index (the member calls'; null: 10080).
    void (*indexObject)(int count, int mode);

    // engine: the debugger's check before each executable line; true stops the frame
    // there (null: lines run unchecked).
    bool (*lineCheck)(CallFrame &frame, int lineIndex);

    // language: the parser of the lines no keyword handler claims, assignments and
    // procedure calls (the assignment family's; null: such a line reports 10564).
    Statement *(*defaultStatement)();

    // language/statements: object classes by name after As (0 for an unknown name) and
    // a known class's name for listings (null when unknown); the type entries of the
    // macro manager answer both.
    TypeCode (*objectClass)(const wchar_t *name);
    const wchar_t *(*objectClassName)(TypeCode classCode);

    // host: the compiler and macro manager (null: every compile, call and evaluation
    // answers a failure).
    LanguageServices *language;
    // language: the modules a compiling module uses and the handler prototypes (the
    // macro manager's; null: a module sees nothing beyond itself).
    ModuleLinks *moduleLinks;
    // builtins: the caption, modal-dialog frame, DoEvents and class lock of the host
    // layer (null: message boxes, input boxes, file dialogs and SendKeys raise 10902).
    InteractiveHost *interactive;

    // language/statements: shows a user dialog for the Dialog statement and factor
    // (the dialog layer's; null: 10902). Answers the Dialog result, errors raised.
    short (*showDialog)(DialogDescription &description, void *variable, short defaultButton);
    // builtins: the routine of the Dlg rows (the dialog layer's, by token; null: 10902).
    void (*dialogFunction)(int token, Value *const *arguments, Value *result);
    // userdialog: the context side of a displayed dialog (host; null: no dialog shows).
    DialogServices *dialogServices;
};

void InstallEngineHooks(const EngineHooks &hooks);
const EngineHooks &Hooks();

}  // namespace qv
