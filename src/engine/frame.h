// CallFrame: one active call of a Sub, Function or Property, and the activation storage
// of its parameters and locals.
//
// A frame is a run-time object (from the context's "STACK" pool) and a code object on
// the ContinuationStack: its Step runs the procedure's lines one by one, and when its
// record is popped (normal end, Exit, End, or unwinding after an error) Finish leaves
// the procedure. Nothing of a call lives on the machine stack, so recursion is limited
// only by memory.
//
// ValueStack layout of a call, bottom to top: the result slot (a default value of the
// result type; Empty for a Sub), then one value per parameter in parameter order (the
// adapted arguments), then whatever the body pushes (With objects, temporaries). The
// frame's base is the depth right after the arguments.
//
// Activation storage: a local's or a parameter's VariableSymbol::storage always points at
// the Value object of the newest activation: for a by-reference parameter the argument's
// value object on the ValueStack (an alias, no storage of its own), for a by-value
// parameter and a local a storage object in a block from the run-time pool. Entering a
// frame saves each symbol's previous pointer in the frame and installs the new one;
// leaving clears the storage and puts the saved pointer back, uncovering the caller's
// activation in a recursion. The chain of activations is therefore: symbol->storage,
// then the saved pointers of the frames of the same procedure from the innermost out,
// which is how an outer call depth finds its own storage (LocalValue). Static locals
// keep one storage for all activations and are never saved or restored.
#pragma once

#include <stdint.h>

#include "engine/run_time_object.h"
#include "engine/runtime_error_frame.h"

namespace qv {

class Value;
struct ModuleCode;
struct ProcedureSymbol;
struct VariableSymbol;

// Something a statement leaves with the frame that ran it (a user dialog's
// description); released when the frame is left or the statement replaces it.
class FrameAttachment {
public:
    virtual void Release() = 0;

protected:
    virtual ~FrameAttachment() = default;
};

class CallFrame final : public RunTimeObject, public ErrorFrame {
public:
    // Enters procedure (Part of its Execute): the argumentCount adapted arguments lie on
    // top of the ValueStack above the result slot. Binds the parameters, creates the
    // locals, makes the frame the top frame and executes it (false: it suspended or a
    // condition is pending, as Execute answers). When no frame can be allocated the call
    // does not start (out of memory is the engine's condition) and false is answered.
    static bool Enter(ProcedureSymbol *procedure, ModuleCode *module, int argumentCount);

    // The frame chain of the current context: depth 0 is the innermost frame.
    static CallFrame *Top();
    static CallFrame *AtDepth(int depth);

    ProcedureSymbol *Procedure() const { return procedure_; }
    ModuleCode *Module() const { return module_; }
    CallFrame *CallerFrame() const { return caller_; }

    // Line indexes into the procedure's line array. Statements that transfer control
    // set the next line; the frame runs it after the current statement completes.
    int CurrentLine() const { return currentLine_; }
    int NextLineIndex() const { return nextLine_; }
    void SetNextLine(int index) { nextLine_ = index; }
    // A construct that hands control to another of its lines (an ElseIf, a Case, the
    // head of a loop) makes it the current line, so errors and Resume Next see it.
    void SetCurrentLine(int index) { currentLine_ = index; }
    // Jumps past the end of the line array: Exit Sub/Function/Property.
    void ExitProcedure();
    // The debugger moves the next statement: the source line becomes the current and
    // the next line; false for a line outside the procedure, which changes nothing. A
    // Step then runs it before it stops. With abandon, what the frame's statement in
    // progress left above the frame (a break step, a construct's handed record) goes
    // first, so the old statement does not finish.
    bool MoveTo(int sourceLine, bool abandon);

    // The line index at which the last Step stopped in this frame; -1 until then, so
    // the first line of a new call always counts as a new line.
    int rememberedLine = -1;

    // The ValueStack depth right after the arguments, and the argument count.
    uint32_t Base() const { return base_; }
    int ArgumentCount() const { return argumentCount_; }
    // The argument value bound to parameter i (null beyond the last).
    Value *Argument(int index) const;

    // With blocks keep their objects on the ValueStack above the base (Part of With).
    int WithCount() const { return withCount_; }
    void SetWithCount(int count) { withCount_ = count; }

    // On Error state (the error-handling statements own its meaning).
    int handlerLine = -1;                     // line index of the handler's label, -1 none
    ErrorHandlerKind handlerKind = ErrorHandlerKind::None;
    int resumeLine = -1;                      // the line to resume at, -1 not in a handler
    CodeObject *handlerStatement = nullptr;   // the active On Error statement
    HostCallRecord *hostCall = nullptr;       // outermost frame of a host handler call
    // The description the frame's last Begin Dialog built.
    FrameAttachment *dialog = nullptr;
    void Attach(FrameAttachment *attachment) {
        if (dialog) dialog->Release();
        dialog = attachment;
    }

    // CodeObject: the frame's own record on the ContinuationStack.
    bool Step(Progress &progress) override;
    void Finish() override;
    void List(TextBuffer &out) const override;

    // ErrorFrame.
    ErrorFrame *Caller() override;
    ErrorHandlerKind Handler() override { return handlerKind; }
    int ResumePoint() override { return resumeLine; }
    HostCallRecord *HostCall() override { return hostCall; }
    BSTR LineReference() override;
    BSTR StatementListing() override;
    BSTR ModuleName() override;
    int LineNumber() override;
    void UnwindToThis() override;
    void UnwindAndPop() override;
    void EnterHandler() override;

    // The storage pointer this frame saved for a symbol it bound (the activation of the
    // caller level), or NotBound() when it did not bind the symbol.
    void *SavedStorage(const VariableSymbol *symbol) const;
    static void *NotBound() { return reinterpret_cast<void *>(1); }

private:
    CallFrame(ProcedureSymbol *procedure, ModuleCode *module, int argumentCount);
    ~CallFrame() override = default;

    bool Bind();
    bool BindParameters();
    bool CreateLocals();
    void ReleaseStorage();
    void Leave();
    bool RunLines();

    ProcedureSymbol *procedure_;
    ModuleCode *module_;
    CallFrame *caller_;
    ErrorFrame *callerError_;       // the context's top frame before this one
    int currentLine_ = 0;
    int nextLine_ = 0;
    uint32_t base_ = 0;
    int argumentCount_ = 0;
    int withCount_ = 0;
    int32_t recordIndex_ = -1;      // the frame's record on the ContinuationStack
    bool entered_ = false;          // the frame became the top frame
    bool left_ = false;
    // One per bound symbol, in binding order: the parameters, then the body's locals
    // (statics excluded), then the result variable. saved is the symbol's storage
    // pointer before this activation; owned tells storage of this frame's own.
    struct Binding {
        VariableSymbol *symbol;
        void *saved;
        bool owned;
    };
    bool AddBinding(VariableSymbol *symbol, Value *storage, bool owned);

    Binding *bindings_ = nullptr;
    int boundCount_ = 0;
    int bindingCapacity_ = 0;
};

// The Value object of a parameter or local at a call depth (0: the innermost frame),
// or null when the symbol has no activation there.
Value *LocalValue(const VariableSymbol *symbol, int depth = 0);

// Storage blocks of the run-time pool: a storage object of the symbol's type, zero-filled
// and initialised as the empty value of the type. Static locals use the same objects on
// the heap. Null when memory is exhausted.
Value *CreateVariableStorage(const VariableSymbol *symbol, bool heap);
void DestroyVariableStorage(const VariableSymbol *symbol, Value *storage, bool heap);

// The debugger's stepping check, made before each line that is not inert runs: true
// stops there (the frame suspends before the line, which runs when the frame is stepped
// again, when the check is made once more). It is the lineCheck hook; the debugger's is
// StepCheck (step_check.cpp).
bool StepCheck(CallFrame &frame, int lineIndex);


}  // namespace qv
