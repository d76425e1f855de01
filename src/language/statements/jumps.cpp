// Jumps inside a construct, GoTo, Exit, End, Stop and With.
#include "language/statements/jumps.h"

#include "core/call_out.h"
#include "core/condition_flags.h"
#include "engine/expr_node.h"
#include "core/current.h"
#include "engine/frame.h"
#include "core/raise.h"
#include "engine/text_buffer.h"
#include "values/value_stack.h"
#include "core/engine_context.h"
#include "language/compiler.h"
#include "language/expression.h"
#include "language/statements/error_handling.h"
#include "language/statements/procedures_scope.h"
#include "values/temporaries.h"
#include "values/value.h"
#include "values/variant_conversion.h"

namespace qv {

// ---- Moving within the line array. ----

CallFrame *RunningFrame() { return CallFrame::Top(); }

Statement *LineAt(int index) {
    CallFrame *frame = RunningFrame();
    if (!frame || index < 0) return nullptr;
    return frame->Procedure()->body->lines.At(static_cast<uint32_t>(index));
}

void JumpTo(int index) {
    if (CallFrame *frame = RunningFrame()) frame->SetNextLine(index);
}

bool HandOver(Progress &progress, BlockStatement *member, int index, int32_t state) {
    if (CallFrame *frame = RunningFrame()) {
        frame->SetCurrentLine(index);
        frame->SetNextLine(index + 1);
    }
    progress.continuation = member;
    progress.state = state;
    // A stop requested for the target (its break point) comes first; the run loop steps
    // the handed record when the macro goes on.
    if (ConditionPending()) return false;
    // The target is stepped at once, so a chain of failing arms (Case after Case, ElseIf
    // after ElseIf) nests on the machine stack. Past a small depth the record is left
    // suspended instead and the run loop steps it next: a chain of any length runs flat.
    // One count for all threads (a thread-local one costs a lookup per step): the engine
    // lock lets one thread step at a time, and each thread's own nesting stays within
    // the total, so the bound holds for every machine stack.
    constexpr int kHandOverDepth = 64;
    static int depth = 0;
    if (depth >= kHandOverDepth) return false;
    ++depth;
    bool complete = member->Step(progress);
    --depth;
    return complete;
}

bool EnterBranch(Progress &progress, int index) {
    Statement *line = LineAt(index);
    BlockStatement *member = line ? line->BlockOf(true) : nullptr;
    if (member) return HandOver(progress, member, index, kStateNextBranch);
    JumpTo(index + 1);
    return !ErrorPending();
}

int CloserIndex(const BlockStatement *member) {
    int index = member->ContinuationIndex();
    for (int guard = 0; guard < 100000; ++guard) {
        Statement *line = LineAt(index);
        BlockStatement *next = line ? line->BlockOf(false) : nullptr;
        if (!next || next->ContinuationIndex() <= index) break;
        index = next->ContinuationIndex();
    }
    return index;
}

void JumpPastEnd(const BlockStatement *member) { JumpTo(CloserIndex(member) + 1); }

// The procedure's lines are walked from its start: this runs only for jumps that no
// block around them could tell at compile time (a Resume to a label).
void LeaveLoops(int from, int to) {
    for (int index = 0; Statement *line = LineAt(index); ++index) {
        BlockStatement *block = line->BlockOf(false);
        if (!block || block->LineIndex() != index || block->Keyword() != static_cast<int>(Token::For)) continue;
        int closer = CloserIndex(block);
        bool holdsFrom = from >= index && from <= closer;
        bool holdsTo = to >= index && to <= closer;
        if (holdsFrom && !holdsTo) block->Leave();
    }
}

// ---- With slots. ----

namespace {

constexpr int kEntriesPerSlot = 2;

// The entry of the innermost slot's line index, counted from the bottom.
uint32_t InnermostSlotPosition(CallFrame *frame) {
    return frame->Base() + static_cast<uint32_t>(frame->WithCount() - kEntriesPerSlot);
}

}  // namespace

bool PushWithSlot(int withLine) {
    CallFrame *frame = RunningFrame();
    if (!frame) return false;
    // The object the With expression left on top joins the line index below it.
    Value *object = current::valueStack->Top();
    IDispatch *dispatch = object->GetObjectRef();
    if (ErrorPending()) return false;
    if (dispatch) dispatch->AddRef();
    current::valueStack->Pop();
    bool pushed = PushLong(withLine) && PushObject(dispatch);
    ReleaseOut(dispatch);
    if (!pushed) {
        RaiseError(ErrorCode::OutOfMemory);
        return false;
    }
    frame->SetWithCount(frame->WithCount() + kEntriesPerSlot);
    return true;
}

// An End With reached without its slot (a GoTo into the block) leaves the others.
void PopWithSlots(int withLine) {
    CallFrame *frame = RunningFrame();
    if (!frame) return;
    ValueStack *values = current::valueStack;
    for (int count = frame->WithCount(); count >= kEntriesPerSlot; count -= kEntriesPerSlot) {
        uint32_t at = frame->Base() + static_cast<uint32_t>(count - kEntriesPerSlot);
        Value *line = values->At(at);
        if (!line || line->GetLong() != withLine) continue;
        values->PopTo(at);
        frame->SetWithCount(count - kEntriesPerSlot);
        return;
    }
}

Value *InnermostWithObject(int withLine) {
    CallFrame *frame = RunningFrame();
    Value *line = frame && frame->WithCount() >= kEntriesPerSlot
                      ? current::valueStack->At(InnermostSlotPosition(frame))
                      : nullptr;
    if (!line || line->GetLong() != withLine) {
        RaiseError(ErrorCode::WrongWithDontGoToInto);
        return nullptr;
    }
    return current::valueStack->At(InnermostSlotPosition(frame) + 1);
}

Value *FrameWithObject(CallFrame *frame) {
    if (!frame || frame->WithCount() < kEntriesPerSlot) return nullptr;
    return current::valueStack->At(InnermostSlotPosition(frame) + 1);
}

namespace {

// The object of a With block, as the start of a member access.
class WithObjectElement final : public ExprNode {
public:
    explicit WithObjectElement(const BlockStatement *with) : with_(with) {}
    bool Step(Progress &) override {
        Value *object = InnermostWithObject(with_->LineIndex());
        if (!object) return false;
        return object->Copy() && !ErrorPending();
    }
    // The member access after it writes the ".".
    void List(TextBuffer &) const override {}
    TypeCode TypeOf() const override { return type_code::Object; }
    int ElementClass() const override { return kOperandElement; }

private:
    const BlockStatement *with_;
};

}  // namespace

ExprNode *MakeWithObjectElement(Compiler &compiler) {
    for (int depth = 0; depth < compiler.BlockDepth(); ++depth) {
        BlockStatement *block = compiler.BlockAt(depth);
        if (block->Keyword() != static_cast<int>(Token::With)) continue;
        ExprNode *element = new WithObjectElement(block);
        if (!element) compiler.Error(ErrorCode::OutOfMemory);
        return element;
    }
    compiler.Error(ErrorCode::NotInWithBlock);
    return nullptr;
}

namespace {

bool AtStatementEnd(Token token) {
    return token == Token::EndOfLine || token == Token::Colon || token == Token::Apostrophe ||
           token == Token::Else;
}

// ---- GoTo ----

// A GoTo knows the For blocks around it, so that a jump to a label outside one leaves
// it (a For Each lets go of its enumerator).
class GoToStatement final : public Statement {
public:
    static constexpr int kMaxLoops = 8;

    explicit GoToStatement(Label *label) : label_(label) {
        Compiler &compiler = CurrentCompiler();
        for (int depth = 0; depth < compiler.BlockDepth() && loopCount_ < kMaxLoops; ++depth) {
            BlockStatement *block = compiler.BlockAt(depth);
            if (block->Keyword() == static_cast<int>(Token::For)) loops_[loopCount_++] = block;
        }
    }
    bool Step(Progress &) override {
        int target = label_->index;
        for (int i = 0; i < loopCount_; ++i)
            if (target < loops_[i]->LineIndex() || target > CloserIndex(loops_[i])) loops_[i]->Leave();
        JumpTo(target);
        return true;
    }
    void List(TextBuffer &out) const override {
        out.Append(TokenText(Token::GoTo));
        out.Append(L' ');
        out.Append(label_->name);
    }
    int Keyword() const override { return static_cast<int>(Token::GoTo); }
    void Link() override { ReportUndefinedLabel(label_); }

private:
    Label *label_;
    const BlockStatement *loops_[kMaxLoops] = {};   // innermost first
    int loopCount_ = 0;
};

// GoTo label
class GoToHandler final : public KeywordHandler {
public:
    int Keyword() const override { return static_cast<int>(Token::GoTo); }
    Statement *ParseStatement() const override {
        Compiler &compiler = CurrentCompiler();
        Label *label = compiler.ReferenceLabel();
        if (!label) return nullptr;
        Statement *statement = new GoToStatement(label);
        if (!statement) compiler.Error(ErrorCode::OutOfMemory);
        return statement;
    }
};

// ---- Exit ----

// What an Exit leaves: a loop block, the procedure, or everything (Exit All). Leaving a
// loop from inside With blocks of its body also leaves those blocks: their slots go, so
// that a With block around the loop finds its own slot innermost again.
class ExitStatement final : public Statement {
public:
    ExitStatement(int keyword, const BlockStatement *block, const BlockStatement *with)
        : keyword_(keyword), block_(block), with_(with) {}
    bool Step(Progress &) override {
        if (block_) {
            if (with_) PopWithSlots(with_->LineIndex());
            block_->Leave();
            JumpPastEnd(block_);
            return true;
        }
        if (keyword_ == static_cast<int>(Token::All)) {
            if (EngineContext *context = CurrentContext()) context->Command(CommandCode::HaltAll);
            return true;
        }
        if (CallFrame *frame = RunningFrame()) frame->ExitProcedure();
        ClearCurrentError();
        return true;
    }
    void List(TextBuffer &out) const override {
        out.Append(TokenText(Token::Exit));
        out.Append(L' ');
        out.Append(TokenText(keyword_));
    }
    int Keyword() const override { return static_cast<int>(Token::Exit); }

private:
    int keyword_;
    const BlockStatement *block_;
    const BlockStatement *with_;   // the outermost With block inside the loop, or null
};

bool IsLoopKeyword(int keyword) {
    return keyword == static_cast<int>(Token::Do) || keyword == static_cast<int>(Token::For) ||
           keyword == static_cast<int>(Token::While);
}

// Exit Do | Exit For | Exit While | Exit Sub | Exit Function | Exit Property | Exit All
class ExitHandler final : public KeywordHandler {
public:
    int Keyword() const override { return static_cast<int>(Token::Exit); }
    Statement *ParseStatement() const override {
        Compiler &compiler = CurrentCompiler();
        Lexer &lexer = compiler.Lex();
        int token = static_cast<int>(lexer.Current());
        const BlockStatement *block = nullptr;
        const BlockStatement *with = nullptr;
        if (token != static_cast<int>(Token::All)) {
            block = InnermostLoop(compiler, &with);
            if (block && block->Keyword() != token) block = nullptr;
            if (!block) with = nullptr;
            int procedureKeyword = compiler.Procedure() ? compiler.Procedure()->keyword : 0;
            if (!block && token != procedureKeyword) {
                compiler.Error(ErrorCode::Expecting, TokenText(procedureKeyword));
                return nullptr;
            }
        }
        lexer.Advance();
        Statement *statement = new ExitStatement(token, block, with);
        if (!statement) compiler.Error(ErrorCode::OutOfMemory);
        return statement;
    }

private:
    // The innermost open Do, For, For Each or While; If, Select and With are passed,
    // and the outermost With passed on the way is noted.
    static const BlockStatement *InnermostLoop(Compiler &compiler, const BlockStatement **with) {
        for (int depth = 0; depth < compiler.BlockDepth(); ++depth) {
            BlockStatement *block = compiler.BlockAt(depth);
            if (IsLoopKeyword(block->Keyword())) return block;
            if (block->Keyword() == static_cast<int>(Token::With)) *with = block;
        }
        return nullptr;
    }
};

// ---- End ----

// Command 4 cannot run inside a step: it is deferred like the commands that defer
// themselves, and every context that called into this one is stopped. The statement
// does not complete; the deferred command pops its record with the run.
class EndStatement final : public Statement {
public:
    bool Step(Progress &progress) override {
        EngineContext *context = CurrentContext();
        if (progress.state != kStateStart || !context) return true;
        progress.state = 1;
        if (context->IsRunning()) DeferEndRun(*context);
        else context->Command(CommandCode::EndRun);
        for (EngineContext *caller = context->predecessor; caller; caller = caller->predecessor)
            caller->Command(CommandCode::Stop);
        return false;
    }
    int Keyword() const override { return static_cast<int>(Token::End); }

private:
    static void DeferEndRun(EngineContext &context) {
        if (context.pendingCommand != CommandCode::None) return;
        context.Notify(Notification::StepDeferred);
        context.pendingCommand = CommandCode::EndRun;
        context.pendingArgument = 0;
        context.SetConditions(kDeferredCommand);
    }
};

// End (alone: ends the run)
class EndHandler final : public KeywordHandler {
public:
    int Keyword() const override { return static_cast<int>(Token::End); }
    Statement *ParseStatement() const override {
        Compiler &compiler = CurrentCompiler();
        if (!AtStatementEnd(compiler.Lex().Current())) {
            compiler.Error(ErrorCode::UnexpectedEndStatement);
            return nullptr;
        }
        Statement *statement = new EndStatement();
        if (!statement) compiler.Error(ErrorCode::OutOfMemory);
        return statement;
    }
};

// ---- Stop ----

// The same request as a break point: the macro stops after this statement and goes on
// with the next one when continued.
class StopStatement final : public Statement {
public:
    bool Step(Progress &) override {
        if (EngineContext *context = CurrentContext()) context->Command(CommandCode::Stop);
        return true;
    }
    int Keyword() const override { return static_cast<int>(Token::Stop); }
};

// Stop
class StopHandler final : public KeywordHandler {
public:
    int Keyword() const override { return static_cast<int>(Token::Stop); }
    Statement *ParseStatement() const override {
        Statement *statement = new StopStatement();
        if (!statement) CurrentCompiler().Error(ErrorCode::OutOfMemory);
        return statement;
    }
};

// ---- With ----

class EndWithStatement final : public Statement {
public:
    explicit EndWithStatement(const BlockStatement *with) : with_(with) {}
    bool Step(Progress &) override {
        PopWithSlots(with_->LineIndex());
        return true;
    }
    void List(TextBuffer &out) const override {
        out.Append(TokenText(Token::End));
        out.Append(L' ');
        out.Append(TokenText(Token::With));
    }
    int Keyword() const override { return static_cast<int>(Token::End); }

private:
    const BlockStatement *with_;
};

// With object: a slot holding the With line and the object, until End With.
class WithStatement final : public BlockStatement {
public:
    explicit WithStatement(ExprNode *object) : object_(object) {}
    void Destroy() override {
        DestroyCode(object_);
        delete this;
    }
    bool Step(Progress &progress) override {
        if (progress.state == kStateStart) {
            progress.state = 1;
            if (!object_->Execute()) return false;
        }
        if (ErrorPending()) return false;
        return PushWithSlot(LineIndex()) && !ErrorPending();
    }
    void List(TextBuffer &out) const override {
        out.Append(TokenText(Token::With));
        out.Append(L' ');
        object_->List(out);
    }
    int Keyword() const override { return static_cast<int>(Token::With); }
    Statement *Continue(bool endSeen) override {
        Lexer &lexer = CurrentCompiler().Lex();
        if (!endSeen || !lexer.Accept(Token::With)) return nullptr;
        Statement *end = new EndWithStatement(this);
        if (!end) CurrentCompiler().Error(ErrorCode::OutOfMemory);
        return end;
    }

private:
    ExprNode *object_;
};

// With object ... End With
class WithHandler final : public KeywordHandler {
public:
    int Keyword() const override { return static_cast<int>(Token::With); }
    Statement *ParseLine() const override {
        Compiler &compiler = CurrentCompiler();
        ExpressionParser parser(compiler.Lex(), BodyScope(), compiler);
        ExprNode *object = parser.ParseExpression(true);
        if (!object) return nullptr;
        TypeCode type = object->TypeOf();
        if (IsArrayType(type) || (!IsObjectType(type) && type != type_code::Variant)) {
            compiler.Error(ErrorCode::ExpectingObjectExpression);
            DestroyCode(object);
            return nullptr;
        }
        Statement *statement = new WithStatement(object);
        if (!statement) {
            compiler.Error(ErrorCode::OutOfMemory);
            DestroyCode(object);
        }
        return statement;
    }
};

const GoToHandler kGoToHandler;
const ExitHandler kExitHandler;
const EndHandler kEndHandler;
const StopHandler kStopHandler;
const WithHandler kWithHandler;

// The registry keys handlers by token, so the order of the lists is free.
const KeywordHandler *const kJumpLineStatements[] = {&kWithHandler, nullptr};
const KeywordHandler *const kJumpStatements[] = {
    &kGoToHandler, &kExitHandler, &kEndHandler, &kStopHandler, nullptr,
};

}  // namespace

const HandlerFamily kJumpFamily = {nullptr, kJumpLineStatements, kJumpStatements};

}  // namespace qv
