// While, Wend, Do, Loop, For, For Each and Next.
#include "language/statements/loops.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <wchar.h>

#include "core/call_out.h"
#include "core/condition_flags.h"
#include "core/current.h"
#include "engine/frame.h"
#include "core/raise.h"
#include "engine/text_buffer.h"
#include "values/value_stack.h"
#include "core/engine_context.h"
#include "language/break_point.h"
#include "language/compiler.h"
#include "language/expression.h"
#include "language/statements/jumps.h"
#include "language/statements/procedures_scope.h"
#include "language/statements/statement_support.h"
#include "language/typed_expression.h"
#include "values/temporaries.h"
#include "values/value.h"
#include "values/variant_conversion.h"

namespace qv {

namespace {


// An optional While or Until condition of Do and Loop.
struct LoopCondition {
    // Null when the line has no While or Until. The struct copies as a plain pointer with no
    // destructor, so the block or closer that ends up holding it has to destroy the code, once.
    ExprNode *condition = nullptr;
    bool isWhile = true;

    void List(TextBuffer &out) const {
        if (!condition) return;
        out.Append(L' ');
        ListKeyword(out, isWhile ? Token::While : Token::Until);
        out.Append(L' ');
        condition->List(out);
    }
};

// [While|Until condition]; false after an error.
bool ParseLoopCondition(Compiler &compiler, LoopCondition *out) {
    // No While or Until counts as success with a null condition, so callers must go by the answer
    // and not by the pointer to notice an error.
    Lexer &lexer = compiler.Lex();
    if (lexer.Accept(Token::While)) out->isWhile = true;
    else if (lexer.Accept(Token::Until)) out->isWhile = false;
    else return true;
    ExpressionParser parser(lexer, BodyScope(), compiler);
    out->condition = TypedCondition(parser.ParseExpressionOfType(type_code::Boolean));
    return out->condition != nullptr;
}

// The closers that send control back to their head: Wend and Loop.
class LoopCloser final : public Statement {
public:
    // The closer owns the code of its condition but not the head, which is the statement of
    // another line and is destroyed there.
    LoopCloser(Token keyword, const BlockStatement *head, LoopCondition condition)
        : keyword_(keyword), head_(head), condition_(condition) {}
    void Destroy() override {
        DestroyCode(condition_.condition);
        delete this;
    }
    bool Step(Progress &progress) override {
        // Wend and a bare Loop always go back. Only the next line is set here, so the head is
        // stepped afresh and runs its own test, if it has one.
        if (!condition_.condition) {
            JumpTo(head_->LineIndex());
            return true;
        }
        bool value = false;
        // After a false answer value means nothing, so the step ends without choosing a direction.
        if (!TestCondition(condition_.condition, progress, 1, &value)) return false;
        // Loop While goes back on True, Loop Until on False. With Loop Until x > 3 and x = 2 the
        // value is False and isWhile is false; they are equal, so control returns to Do. When they
        // differ the next line stays as it is and execution runs on below the loop.
        if (value == condition_.isWhile) JumpTo(head_->LineIndex());
        return true;
    }
    void List(TextBuffer &out) const override {
        ListKeyword(out, keyword_);
        condition_.List(out);
    }
    int Keyword() const override { return static_cast<int>(keyword_); }

private:
    Token keyword_;
    const BlockStatement *head_;
    LoopCondition condition_;
};

// ---- While ----

class WhileBlock final : public BlockStatement {
public:
    explicit WhileBlock(ExprNode *condition) : condition_(condition) {}
    void Destroy() override {
        DestroyCode(condition_);
        delete this;
    }
    // On True nothing is set and the line below, the first of the body, follows. On False the jump
    // goes through CloserIndex to the line after Wend.
    bool Step(Progress &progress) override {
        bool value = false;
        if (!TestCondition(condition_, progress, 1, &value)) return false;
        if (!value) JumpPastEnd(this);
        return true;
    }
    void List(TextBuffer &out) const override {
        ListKeyword(out, Token::While);
        out.Append(L' ');
        condition_->List(out);
    }
    int Keyword() const override { return static_cast<int>(Token::While); }
    Statement *Continue(bool endSeen) override {
        Compiler &compiler = CurrentCompiler();
        // Null tells the caller that the line does not close this block. The endSeen test comes
        // first so that no token is taken from a line that began with End.
        if (endSeen || !compiler.Lex().Accept(Token::Wend)) return nullptr;
        // The answer is not used: the Wend is built even when more text follows it, so the While
        // block still gets its closer.
        ExpectLineEnd(compiler);
        Statement *wend = new LoopCloser(Token::Wend, this, LoopCondition());
        if (!wend) compiler.Error(ErrorCode::OutOfMemory);
        return wend;
    }

private:
    ExprNode *condition_;
};

// While condition ... Wend
class WhileHandler final : public KeywordHandler {
public:
    int Keyword() const override { return static_cast<int>(Token::While); }
    Statement *ParseLine() const override {
        Compiler &compiler = CurrentCompiler();
        ExpressionParser parser(compiler.Lex(), BodyScope(), compiler);
        ExprNode *condition = TypedCondition(parser.ParseExpressionOfType(type_code::Boolean));
        if (!condition) return nullptr;
        Statement *statement = new WhileBlock(condition);
        // Until a block takes it over, the condition belongs to this method, which has to destroy
        // it when no block is made.
        if (!statement) {
            compiler.Error(ErrorCode::OutOfMemory);
            DestroyCode(condition);
        }
        return statement;
    }
};

// ---- Do ----

class DoBlock final : public BlockStatement {
public:
    explicit DoBlock(LoopCondition condition) : condition_(condition) {}
    void Destroy() override {
        DestroyCode(condition_.condition);
        delete this;
    }
    // Do While c leaves when c is False, Do Until c when it is True.
    bool Step(Progress &progress) override {
        // A bare Do has nothing to decide; the loop then ends only through the condition on its
        // Loop line or a jump such as Exit Do.
        if (!condition_.condition) return true;
        bool value = false;
        if (!TestCondition(condition_.condition, progress, 1, &value)) return false;
        // The mirror of the test in LoopCloser: with Do Until x = 5 and x = 5 the value is True
        // while isWhile is false, so they differ and the body is skipped, even on first entry.
        if (value != condition_.isWhile) JumpPastEnd(this);
        return true;
    }
    void List(TextBuffer &out) const override {
        ListKeyword(out, Token::Do);
        condition_.List(out);
    }
    int Keyword() const override { return static_cast<int>(Token::Do); }
    Statement *Continue(bool endSeen) override {
        Compiler &compiler = CurrentCompiler();
        if (endSeen || !compiler.Lex().Accept(Token::Loop)) return nullptr;
        LoopCondition condition;
        // After an error the closer is still made, as an unconditional Loop, so that the Do block
        // is closed. The condition is reset because its code has just been destroyed; the closer
        // would otherwise list and destroy a dangling pointer.
        if (!ParseLoopCondition(compiler, &condition) || !ExpectLineEnd(compiler)) {
            DestroyCode(condition.condition);
            condition = LoopCondition();
        }
        Statement *loop = new LoopCloser(Token::Loop, this, condition);
        if (!loop) {
            compiler.Error(ErrorCode::OutOfMemory);
            DestroyCode(condition.condition);
        }
        return loop;
    }

private:
    LoopCondition condition_;
};

// Do [While|Until condition] ... Loop [While|Until condition]
class DoHandler final : public KeywordHandler {
public:
    int Keyword() const override { return static_cast<int>(Token::Do); }
    Statement *ParseLine() const override {
        Compiler &compiler = CurrentCompiler();
        LoopCondition condition;
        // Nothing needs destroying here, because a failed parse leaves the condition null.
        if (!ParseLoopCondition(compiler, &condition)) return nullptr;
        Statement *statement = new DoBlock(condition);
        if (!statement) {
            compiler.Error(ErrorCode::OutOfMemory);
            DestroyCode(condition.condition);
        }
        return statement;
    }
};

// ---- For and For Each ----

// A hidden local of the procedure being compiled; its name cannot be written in source.
VariableSymbol *DeclareHidden(Compiler &compiler, const wchar_t *role, TypeCode type) {
    // The name joins the line index and the role: a For at line index 12 gets #12End and #12Step,
    // a For Each there #12Source and #12Position. The index keeps nested loops on different lines
    // from sharing their hidden values.
    wchar_t name[32];
    swprintf(name, 32, L"#%d%ls", compiler.CurrentLineIndex(), role);
    VariableSymbol *symbol =
        compiler.DeclareVariable(name, type, VariableKind::Local, 0, ArrayBounds(), nullptr);
    if (!symbol) compiler.Error(ErrorCode::OutOfMemory);
    return symbol;
}

// The variable after For, For Each or Next: a name, declared implicitly when new.
VariableSymbol *ParseLoopVariable(Compiler &compiler, ErrorCode notAVariable) {
    Lexer &lexer = compiler.Lex();
    if (!IsNameToken(lexer.Current())) {
        compiler.Error(notAVariable);
        return nullptr;
    }
    ExpressionParser parser(lexer, BodyScope(), compiler);
    NameBuffer buffer;
    NameToken name = TakeName(parser, buffer);
    Compiler::ValueName found = compiler.FindValueName(buffer.text);
    // The loop stores into its variable on each pass, so the name of a constant is refused.
    if (found.constant) {
        compiler.Error(notAVariable);
        return nullptr;
    }
    VariableSymbol *symbol = found.variable;
    if (!symbol) {
        // The name has already been taken, so the current token is the one after it; whether that
        // is a parenthesis is passed on to the implicit declaration.
        bool parenthesis = lexer.Current() == Token::LeftParen;
        symbol = compiler.UndeclaredVariable(buffer.text, name.typeCharacter, parenthesis);
    }
    // The blocks keep only a symbol, with no place for subscripts, so an array element cannot
    // serve as the loop variable.
    if (symbol && lexer.Current() == Token::LeftParen) {
        compiler.Error(notAVariable);
        return nullptr;
    }
    return symbol;
}

// Next [variable]: the variable, when written, must be the loop's own.
class NextStatement final : public Statement {
public:
    // The head is not owned. The written variable is null for a bare Next and is kept only for
    // listing; the loop steps the variable its head holds.
    NextStatement(BlockStatement *head, VariableSymbol *written) : head_(head), written_(written) {}
    bool Step(Progress &progress) override {
        // HandOver steps the For line directly, without a turn of the run loop, so the break point
        // of that line has to be looked at here. It must come first: HandOver checks for a pending
        // condition and then leaves the handed record for the run loop. AnyPlaced spares the line
        // lookup on each pass when there are no break points.
        if (BreakPoint::AnyPlaced()) StopAtBreakPoint(LineAt(head_->LineIndex()));
        // The re-entered state is what tells the head to go on to the next value; with the start
        // state it would evaluate its bounds or its group again.
        return HandOver(progress, head_, head_->LineIndex(), kStateReentered);
    }
    void List(TextBuffer &out) const override {
        ListKeyword(out, Token::Next);
        if (written_) {
            out.Append(L' ');
            out.Append(written_->name);
        }
    }
    int Keyword() const override { return static_cast<int>(Token::Next); }

private:
    BlockStatement *head_;
    VariableSymbol *written_;
};

// Used by For and For Each alike. A Next is built even after a wrong variable, so that the block
// is closed and the error does not spread to the lines below.
Statement *ParseNext(Compiler &compiler, BlockStatement *head, VariableSymbol *variable) {
    Lexer &lexer = compiler.Lex();
    VariableSymbol *written = nullptr;
    if (!AtLineEnd(lexer)) {
        // Something other than a name gives null, which can never equal the loop's variable, so it
        // ends in the same mismatch branch as a wrong name.
        written = IsNameToken(lexer.Current()) ? ParseLoopVariable(compiler, ErrorCode::NextVarDoesNotMatch)
                                               : nullptr;
        if (written != variable) {
            // ParseLoopVariable may have reported an error on this line already; a second one is
            // not added.
            if (!lexer.LineHasError()) compiler.Error(ErrorCode::NextVarDoesNotMatch);
            written = nullptr;
        } else {
            ExpectLineEnd(compiler);
        }
    }
    Statement *next = new NextStatement(head, written);
    if (!next) compiler.Error(ErrorCode::OutOfMemory);
    return next;
}

// Decides which variables For accepts as a counter: a single value of a numeric type or a Variant,
// but no array.
bool CanHoldDouble(TypeCode type) {
    if (IsArrayType(type)) return false;
    TypeCode category = Category(type);
    return category == type_code::kNumericCategory || type == type_code::Variant;
}

// For variable = start To end [Step step]. The end and step values are stored in hidden
// locals of the variable's type, so they are evaluated once per entry.
class ForBlock final : public BlockStatement {
public:
    // The block takes over the three expressions, of which step may be null; the symbols stay with
    // the procedure. The numeric flag is settled here from the declared type, so a Variant counter
    // takes the operator path even while it holds a Long.
    ForBlock(VariableSymbol *variable, ExprNode *start, ExprNode *end, ExprNode *step,
             VariableSymbol *endValue, VariableSymbol *stepValue)
        : variable_(variable), start_(start), end_(end), step_(step), endValue_(endValue),
          stepValue_(stepValue),
          numeric_(variable->type == type_code::Integer || variable->type == type_code::Long ||
                   variable->type == type_code::Double) {}
    void Destroy() override {
        DestroyCode(step_);
        DestroyCode(end_);
        DestroyCode(start_);
        delete this;
    }
    // State 0: entry from the line before: 1, 2, 3 the start, end and step values are on
    // the ValueStack in turn. -3: entry from Next, the variable steps.
    bool Step(Progress &progress) override {
        Value *variable = VariableStorage(variable_);
        if (!variable) return false;
        // Entry from Next steps and then tests; entry from above tests without stepping. So For i
        // = 1 To 3 runs its body with 1, 2 and 3, and leaves with i = 4.
        if (progress.state == kStateReentered) {
            if (!Advance(variable)) return StepFailedAtNext();
            return Test(variable);
        }
        ExprNode *const parts[] = {start_, end_, step_};
        VariableSymbol *const targets[] = {variable_, endValue_, stepValue_};
        // A state above 0 means that the part before it has left its value on the stack. The start
        // is stored before the end is evaluated, so For i = 1 To i + 5 computes its end with i
        // already 1 and gets 6.
        while (progress.state < 4) {
            if (progress.state > 0) {
                Value *target = VariableStorage(targets[progress.state - 1]);
                if (!target) return false;
                // A typed counter takes the typed store of the value's own type, with no
                // detour through Double; a Variant counter counts in Double.
                Value *top = current::valueStack->Top();
                if (variable_->type == type_code::Variant) target->StoreDouble(top->GetDouble());
                else top->StoreInto(target);
                // Popped before the error check, so a failed store leaves no value behind on the
                // stack.
                current::valueStack->Pop();
                if (ErrorPending()) return false;
            }
            ExprNode *part = progress.state < 3 ? parts[progress.state] : nullptr;
            // The state moves on before the part runs. If Execute answers false and the line is
            // stepped again later, the value is then stored instead of being evaluated a second
            // time.
            ++progress.state;
            // Reached with state 3 when no Step was written and with state 4 otherwise. Without a
            // Step the hidden step local is never written, so its readers look at step_ first.
            if (!part) break;
            if (!part->Execute()) return false;
        }
        // The first test comes before the body, so For i = 5 To 1 without a Step skips the body
        // altogether.
        return Test(variable);
    }
    void List(TextBuffer &out) const override {
        ListKeyword(out, Token::For);
        out.Append(L' ');
        out.Append(variable_->name);
        out.Append(L" = ");
        start_->List(out);
        out.Append(L' ');
        ListKeyword(out, Token::To);
        out.Append(L' ');
        end_->List(out);
        if (step_) {
            out.Append(L' ');
            ListKeyword(out, Token::Step);
            out.Append(L' ');
            step_->List(out);
        }
    }
    int Keyword() const override { return static_cast<int>(Token::For); }
    Statement *Continue(bool endSeen) override {
        Compiler &compiler = CurrentCompiler();
        if (endSeen || !compiler.Lex().Accept(Token::Next)) return nullptr;
        return ParseNext(compiler, this, variable_);
    }

private:
    // Stepping is the work of Next: an error there (an overflow of the counter) is the
    // Next line's, so Resume Next leaves the loop instead of running the body again
    // with the counter unchanged, for ever.
    bool StepFailedAtNext() {
        if (CallFrame *frame = RunningFrame()) frame->SetCurrentLine(CloserIndex(this));
        return false;
    }
    // An Integer, Long or Double counter steps and tests as a number; a sum the typed
    // rules would refuse (an overflow, a result that is not a normal number) is left to
    // the language's + below, which raises as it always has.
    bool AdvanceNumber(Value *variable) {
        // False means that the variable has not been touched, so Advance can repeat the addition
        // with the language's own operator from the same value.
        TypeCode type = variable_->type;
        if (type == type_code::Double) {
            double step = step_ ? VariableStorage(stepValue_)->GetDouble() : 1.0;
            // The volatile store narrows the sum to a 64-bit double. A wider register could hold a
            // finite value that turns infinite only when stored, and the check below would then
            // pass it.
            volatile double sum = variable->GetDouble() + step;
            double value = sum;
            // Infinities, NaN and subnormal results are refused. Zero has a class of its own, so
            // it is allowed separately: -1 + 1 must be a valid step.
            if (!(fpclassify(value) == FP_NORMAL || value == 0)) return false;
            variable->StoreDouble(value);
            return true;
        }
        // The sum is formed in 64 bits, where two 32-bit values cannot overflow: 2147483647 + 1
        // gives 2147483648, which the range check then refuses.
        int64_t step = step_ ? VariableStorage(stepValue_)->GetLong() : 1;
        int64_t sum = variable->GetLong() + step;
        if (type == type_code::Long) {
            if (sum < INT32_MIN || sum > INT32_MAX) return false;
            variable->StoreLong(static_cast<long>(sum));
        } else {
            // An Integer counter with the end 32767 can never pass it: after the last pass 32767 +
            // 1 = 32768 is refused here, and the loop ends in the overflow error of the +
            // operator.
            if (sum < -32768 || sum > 32767) return false;
            variable->StoreInteger(static_cast<short>(sum));
        }
        return true;
    }
    bool TestNumber(Value *variable) {
        Value *end = VariableStorage(endValue_);
        if (!end) return false;
        bool past;
        if (variable_->type == type_code::Double) {
            // Only a negative step counts down. A step of 0 counts as up, so For i = 1 To 5 Step 0
            // does not reach its end by itself.
            bool down = step_ && VariableStorage(stepValue_)->GetDouble() < 0;
            double v = variable->GetDouble(), e = end->GetDouble();
            // The comparison is strict, so the body also runs with the counter equal to the end.
            // Doubles are compared without tolerance: from 0 to 0.3 by 0.1 the third sum is
            // 0.30000000000000004, which is past 0.3, so the body runs three times.
            past = down ? v < e : v > e;
        } else {
            bool down = step_ && VariableStorage(stepValue_)->GetLong() < 0;
            long v = variable->GetLong(), e = end->GetLong();
            // For i = 10 To 1 Step -4 runs with 10, 6 and 2; then -2 < 1 is past the end.
            past = down ? v < e : v > e;
        }
        if (ErrorPending()) return false;
        if (past) JumpPastEnd(this);
        return true;
    }
    // variable = variable + step, with the language's +.
    bool Advance(Value *variable) {
        // A refused sum falls through to the operator below, which starts from the unchanged
        // variable.
        if (numeric_ && AdvanceNumber(variable)) return !ErrorPending();
        // Both ways end with the right operand on top of the stack: PushInteger puts the default 1
        // there itself, a written step is pushed two lines below.
        Value *step = step_ ? VariableStorage(stepValue_) : PushInteger(1);
        if (!step) return false;
        if (step_ && !current::valueStack->Push(step)) return false;
        // The sum is a temporary first: the variable is an operand of its own sum.
        variable->BinaryOp(OperatorKind::Add, nullptr, false);
        Value *sum = current::valueStack->Top();
        if (!ErrorPending()) sum->StoreInto(variable);
        // BinaryOp leaves its result in place of the operand, so one Pop restores the stack, after
        // an error too.
        current::valueStack->Pop();
        return !ErrorPending();
    }
    // Past the end: greater than it for a step >= 0 (or none), less for a step < 0,
    // compared with the language's operators in the counter's own type. (The sign of a
    // step is exact in a Double.)
    bool Test(Value *variable) {
        if (numeric_) return TestNumber(variable);
        Value *end = VariableStorage(endValue_);
        if (!end) return false;
        bool down = step_ && VariableStorage(stepValue_)->GetDouble() < 0;
        if (ErrorPending() || !current::valueStack->Push(end)) return false;
        // The variable is the left operand and the pushed end the right one, so this asks whether
        // variable > end, or variable < end when counting down.
        variable->BinaryOp(down ? OperatorKind::Less : OperatorKind::Greater, nullptr, false);
        // The result is read only when the comparison succeeded. Reading it as a Boolean can raise
        // an error itself, so the error state is checked again after the Pop.
        bool past = !ErrorPending() && current::valueStack->Top()->GetBoolean();
        current::valueStack->Pop();
        if (ErrorPending()) return false;
        if (past) JumpPastEnd(this);
        return true;
    }

    VariableSymbol *variable_;
    ExprNode *start_;
    ExprNode *end_;
    ExprNode *step_;
    VariableSymbol *endValue_;
    VariableSymbol *stepValue_;
    bool numeric_;   // an Integer, Long or Double counter
};

// For Each variable In group: an array's elements in storage order, or the elements an
// object's enumerator delivers. The hidden source holds a copy of the array with the
// index of the next element, or the enumerator; it is cleared when the loop ends and
// with the activation.
class ForEachBlock final : public BlockStatement {
public:
    // The block owns the group expression only. What changes while the loop runs is kept in the
    // two hidden locals, not in the block.
    ForEachBlock(VariableSymbol *variable, ExprNode *group, VariableSymbol *source,
                 VariableSymbol *position)
        : variable_(variable), group_(group), source_(source), position_(position) {}
    void Destroy() override {
        DestroyCode(group_);
        delete this;
    }
    bool Step(Progress &progress) override {
        if (progress.state == kStateStart) {
            // Set before the group runs, so that a later step of the same record finds the value
            // on the stack and goes on with Begin.
            progress.state = 1;
            if (!group_->Execute()) return false;
        }
        if (progress.state == 1) {
            progress.state = 2;
            bool ready = Begin();
            // The group is removed whether or not Begin succeeded; by then the source slot holds
            // what the loop needs.
            current::valueStack->Pop();
            if (!ready || ErrorPending()) return false;
        }
        // First entry and entry from Next both end here, so an empty group leaves the loop before
        // the body has run once.
        return Fetch();
    }
    void List(TextBuffer &out) const override {
        ListKeyword(out, Token::For);
        out.Append(L' ');
        ListKeyword(out, Token::Each);
        out.Append(L' ');
        out.Append(variable_->name);
        out.Append(L' ');
        ListKeyword(out, Token::In);
        out.Append(L' ');
        group_->List(out);
    }
    // The same keyword as a counting For, so Exit For, GoTo and LeaveLoops find this block as well
    // and call its Leave.
    int Keyword() const override { return static_cast<int>(Token::For); }
    Statement *Continue(bool endSeen) override {
        Compiler &compiler = CurrentCompiler();
        if (endSeen || !compiler.Lex().Accept(Token::Next)) return nullptr;
        return ParseNext(compiler, this, variable_);
    }

    // For the ways out that do not pass through Fetch at the end of the group: Exit For and jumps
    // to a line outside the loop. Without it the array or enumerator would stay held until the
    // loop is entered again or the activation ends.
    void Leave() const override {
        if (VARIANT *slot = SourceSlot()) ClearOut(slot);
    }

private:
    VARIANT *SourceSlot() const {
        Value *source = VariableStorage(source_);
        return source ? source->VariantStorage() : nullptr;
    }


    // The group on top of the ValueStack becomes the source.
    bool Begin() {
        VARIANT *slot = SourceSlot();
        Value *position = VariableStorage(position_);
        if (!slot || !position) return false;
        // An earlier run of the loop in the same activation may have left its source here. It has
        // to be released first, since the enumerator is written straight over the slot's fields
        // below.
        ClearOut(slot);
        position->StoreLong(0);
        Value *group = current::valueStack->Top();
        if (group->IsArray()) {
            group->GetVariant(slot);
            return !ErrorPending();
        }
        if (!group->IsObject()) {
            RaiseError(ErrorCode::TypeMismatch);
            return false;
        }
        IDispatch *object = group->GetObjectRef();
        // An object variable that holds Nothing gets its own error, apart from the type mismatch
        // for a value that is no object at all.
        if (!object) {
            RaiseError(ErrorCode::OLEAutomationObjectVarNothing);
            return false;
        }
        IEnumVARIANT *enumerator = NewEnumerator(object);
        if (!enumerator) {
            RaiseError(ErrorCode::OLEAutomationError);
            return false;
        }
        // The reference obtained by NewEnumerator moves into the slot with no further AddRef;
        // clearing the slot is what releases it.
        V_VT(slot) = VT_UNKNOWN;
        V_UNKNOWN(slot) = enumerator;
        return true;
    }

    // The collection protocol: the new-enumerator member, then the enumerator interface.
    static IEnumVARIANT *NewEnumerator(IDispatch *object) {
        if (!CurrentContext()) return nullptr;
        CallOut out;
        DISPPARAMS none = {nullptr, nullptr, 0, 0};
        VARIANT result;
        InitVariant(&result);
        // Both flags are passed because automation servers offer this member as a method or as a
        // property.
        HRESULT hr = out.Invoke(object, DISPID_NEWENUM, LOCALE_USER_DEFAULT,
                                DISPATCH_METHOD | DISPATCH_PROPERTYGET, &none, &result, nullptr,
                                nullptr);
        IEnumVARIANT *enumerator = nullptr;
        IUnknown *unknown = nullptr;
        // The enumerator may come back as either interface type. The pointer is only borrowed from
        // the result, so the query has to be made before the result is cleared.
        if (SUCCEEDED(hr) && V_VT(&result) == VT_UNKNOWN) unknown = V_UNKNOWN(&result);
        if (SUCCEEDED(hr) && V_VT(&result) == VT_DISPATCH) unknown = V_DISPATCH(&result);
        if (unknown) out.QueryInterface(unknown, IID_IEnumVARIANT, reinterpret_cast<void **>(&enumerator));
        out.Clear(&result);
        return enumerator;
    }

    // The next element goes into the variable; with none the source is released and
    // the loop is left.
    bool Fetch() {
        VARIANT *slot = SourceSlot();
        if (!slot) return false;
        VARIANT element;
        InitVariant(&element);
        // The array bit of the slot's type tells the two kinds of source apart; no separate flag
        // is kept.
        bool got = (V_VT(slot) & VT_ARRAY) ? NextElement(slot, &element) : NextEnumerated(slot, &element);
        // Checked before got, because NextElement also answers false when it raised an error, and
        // that must not pass for the end of the group.
        if (ErrorPending()) {
            ClearOut(&element);
            return false;
        }
        if (!got) {
            // The source is released as soon as the group runs out, so no enumerator stays alive
            // after a normal end of the loop.
            ClearOut(slot);
            JumpPastEnd(this);
            return true;
        }
        Value *variable = VariableStorage(variable_);
        if (variable) StoreVariantInto(&element, variable);
        ClearOut(&element);
        return !ErrorPending();
    }

    bool NextElement(VARIANT *slot, VARIANT *element) {
        // A by-reference array is reached through one more pointer.
        SAFEARRAY *array = (V_VT(slot) & VT_BYREF) ? *V_ARRAYREF(slot) : V_ARRAY(slot);
        Value *position = VariableStorage(position_);
        if (!array || !position) return false;
        long index = position->GetLong();
        long count = array->cDims ? 1 : 0;
        // All dimensions are walked as one run of elements: a 2 by 3 array counts 2 * 3 = 6, with
        // positions 0 to 5, and position 6 ends the loop. An array without dimensions counts 0,
        // and a dimension of length 0 makes the whole count 0.
        for (USHORT d = 0; d < array->cDims; ++d) count *= static_cast<long>(array->rgsabound[d].cElements);
        if (index >= count) return false;
        VARTYPE type = VT_EMPTY;
        // Records are refused because a reference to one also needs its record description, which
        // the reference built below does not carry.
        if (FAILED(SafeArrayGetVartype(array, &type)) || type == VT_RECORD) {
            RaiseError(ErrorCode::TypeMismatch);
            return false;
        }
        void *data = nullptr;
        // This locks the array, so each path from here on has to reach SafeArrayUnaccessData; that
        // is why the result of the copy is checked only after it.
        if (FAILED(SafeArrayAccessData(array, &data))) {
            RaiseError(ErrorCode::TypeMismatch);
            return false;
        }
        VARIANT reference;
        InitVariant(&reference);
        V_VT(&reference) = static_cast<VARTYPE>(type | VT_BYREF);
        // The element's address is the position times the element size: position 4 in an array of
        // 4-byte elements is 16 bytes in. VariantCopyInd then makes an independent copy, with its
        // own string or interface reference.
        V_BYREF(&reference) = static_cast<char *>(data) + static_cast<size_t>(index) * array->cbElements;
        HRESULT hr = VariantCopyInd(element, &reference);
        SafeArrayUnaccessData(array);
        if (FAILED(hr)) {
            RaiseError(ErrorCode::TypeMismatch);
            return false;
        }
        // Moved on only after a successful copy, so an error leaves the position at the element
        // that failed.
        position->StoreLong(index + 1);
        return true;
    }

    static bool NextEnumerated(VARIANT *slot, VARIANT *element) {
        // A slot that holds no enumerator counts as an exhausted one. A Next reached after a GoTo
        // into the body therefore just leaves the loop.
        if (V_VT(slot) != VT_UNKNOWN || !V_UNKNOWN(slot)) return false;
        auto *enumerator = static_cast<IEnumVARIANT *>(V_UNKNOWN(slot));
        ULONG fetched = 0;
        HRESULT hr;
        {
            if (!CurrentContext()) return false;
            CallOut out;
            hr = out.Next(enumerator, 1, element, &fetched);
        }
        // An enumerator answers S_FALSE when it delivers fewer elements than asked for; with one
        // asked for, that means there are no more.
        return hr == S_OK && fetched == 1;
    }

    VariableSymbol *variable_;
    ExprNode *group_;
    VariableSymbol *source_;
    // Used for arrays only: the flat index of the next element. An enumerator keeps its own place.
    VariableSymbol *position_;
};

// For counter = start To end [Step increment] ... Next [counter]
// For Each element In group ... Next [element]
class ForHandler final : public KeywordHandler {
public:
    int Keyword() const override { return static_cast<int>(Token::For); }
    Statement *ParseLine() const override {
        Compiler &compiler = CurrentCompiler();
        // Both loops begin with the same keyword, so the word after it chooses the form.
        if (compiler.Lex().Accept(Token::Each)) return ParseForEach(compiler);
        return ParseFor(compiler);
    }

private:
    static Statement *ParseFor(Compiler &compiler) {
        Lexer &lexer = compiler.Lex();
        VariableSymbol *variable = ParseLoopVariable(compiler, ErrorCode::ExpectingScalarNumberVar);
        if (!variable) return nullptr;
        if (!CanHoldDouble(variable->type)) {
            compiler.Error(ErrorCode::ExpectingScalarNumberVar);
            return nullptr;
        }
        if (!lexer.Expect(Token::Equal)) return nullptr;
        ExpressionParser parser(lexer, BodyScope(), compiler);
        // A typed counter's bounds take its own type, so Currency and Long stay exact;
        // a Variant counter counts in Double.
        TypeCode type = variable->type == type_code::Variant ? type_code::Double : variable->type;
        ExprNode *start = parser.ParseExpressionOfType(type);
        ExprNode *end = nullptr;
        ExprNode *step = nullptr;
        // The chain stops at the first failure, and the parts not reached stay null. A Step that
        // was written but did not parse also clears ok, so it is not taken for a missing one.
        bool ok = start && lexer.Expect(Token::To) && (end = parser.ParseExpressionOfType(type));
        if (ok && lexer.Accept(Token::Step)) ok = (step = parser.ParseExpressionOfType(type));
        VariableSymbol *endValue = ok ? DeclareHidden(compiler, L"End", variable->type) : nullptr;
        VariableSymbol *stepValue = endValue ? DeclareHidden(compiler, L"Step", variable->type) : nullptr;
        Statement *statement = stepValue ? new ForBlock(variable, start, end, step, endValue, stepValue) : nullptr;
        if (!statement) {
            // Only with both hidden locals declared can the block itself be what is missing; the
            // earlier failures have been reported where they happened.
            if (stepValue) compiler.Error(ErrorCode::OutOfMemory);
            DestroyCode(step);
            DestroyCode(end);
            DestroyCode(start);
        }
        return statement;
    }

    static Statement *ParseForEach(Compiler &compiler) {
        Lexer &lexer = compiler.Lex();
        VariableSymbol *variable = ParseLoopVariable(compiler, ErrorCode::ExpectingSimpleVarExpression);
        if (!variable) return nullptr;
        if (IsArrayType(variable->type)) {
            compiler.Error(ErrorCode::ExpectingSimpleVarExpression);
            return nullptr;
        }
        if (!lexer.Expect(Token::In)) return nullptr;
        ExpressionParser parser(lexer, BodyScope(), compiler);
        // The type of the group is not checked here. Begin decides at run time whether the value
        // is an array or an object and raises the type mismatch otherwise.
        ExprNode *group = parser.ParseExpression(true);
        if (!group) return nullptr;
        VariableSymbol *source = DeclareHidden(compiler, L"Source", type_code::Variant);
        VariableSymbol *position = source ? DeclareHidden(compiler, L"Position", type_code::Long) : nullptr;
        Statement *statement = position ? new ForEachBlock(variable, group, source, position) : nullptr;
        if (!statement) {
            if (position) compiler.Error(ErrorCode::OutOfMemory);
            DestroyCode(group);
        }
        return statement;
    }
};

// The handlers hold no state of their own; the parsing methods take the current compiler afresh on
// each call.
const WhileHandler kWhileHandler;
const DoHandler kDoHandler;
const ForHandler kForHandler;

// The registry keys handlers by token, so the order of the list is free.
const KeywordHandler *const kLoopLineStatements[] = {&kWhileHandler, &kDoHandler, &kForHandler, nullptr};

}  // namespace

// Only the list that also carries With in the jump family is filled; the one with GoTo and Exit
// stays empty for loops.
const HandlerFamily kLoopFamily = {nullptr, kLoopLineStatements, nullptr};

}  // namespace qv
