// On Error, Resume and Err =, and the current error record they work on.
#include "language/statements/error_handling.h"

#include "core/condition_flags.h"
#include "core/current.h"
#include "engine/frame.h"
#include "engine/runtime_error.h"
#include "engine/text_buffer.h"
#include "values/value_stack.h"
#include "core/engine_context.h"
#include "language/compiler.h"
#include "language/expression.h"
#include "language/statements/jumps.h"
#include "language/statements/procedures_scope.h"
#include "values/value.h"
#include "values/variant_conversion.h"

namespace qv {

namespace {

// Parses On Error, Resume and Err = into statement objects, runs them against the running frame,
// and keeps the current error in the context's pendingError record. A handler's ParseStatement
// reads what follows its keyword and builds the statement; Link then reports a label that was
// never defined, and Step does the work at run time. On Error stores the handler in the frame,
// while Resume needs the frame's resumeLine and uses it up. Both end by clearing the record; Err =
// n replaces it through SetCurrentError.
constexpr long kLargestErrorNumber = 65535;

}  // namespace

// Without a context the result is 0, the same number a record without an error gives.
long CurrentErrorNumber() {
    EngineContext *context = CurrentContext();
    return context ? context->pendingError.number : 0;
}

// The range check comes first, so the cast to int sees only 0 to 65535. 65536 or -1 raises
// Overflow and still returns an empty string rather than null.
BSTR ErrorMessage(long number) {
    if (number < 0 || number > kLargestErrorNumber) {
        RaiseError(ErrorCode::Overflow);
        return SysAllocString(L"");
    }
    if (number == 0) return SysAllocString(L"");
    return ErrorText(static_cast<int>(number));
}

BSTR CurrentErrorMessage() {
    EngineContext *context = CurrentContext();
    // A missing context and the number 0 both count as no error and give an empty text.
    if (!context || !context->pendingError.number) return SysAllocString(L"");
    return ErrorText(context->pendingError.number);
}

void ClearCurrentError() {
    if (EngineContext *context = CurrentContext()) context->pendingError.Clear();
}

void SetCurrentError(long number) {
    // An out-of-range number such as 70000 returns before the record is cleared, so the error
    // raised is Overflow and not the number asked for.
    if (number < 0 || number > kLargestErrorNumber) {
        RaiseError(ErrorCode::Overflow);
        return;
    }
    EngineContext *context = CurrentContext();
    if (!context) return;
    // Cleared first, so that the text is the number's standard message.
    context->pendingError.Clear();
    // 0 means no error, so the cleared record is already the wanted result.
    if (!number) return;
    BSTR text = ErrorText(static_cast<int>(number));
    // The fields are set directly and not through RaiseError, so the assignment changes Err
    // without raising the error it names.
    context->pendingError.number = static_cast<int>(number);
    context->pendingError.text = text;
}

// An index below 0 marks a label that was referenced but not defined. Null passes, since Resume
// Next and On Error GoTo 0 carry no label.
void ReportUndefinedLabel(const Label *label) {
    if (label && label->index < 0) CurrentCompiler().Error(ErrorCode::GoToLabelHasNotBeen, label->name);
}

namespace {

// ---- On Error ----

// The frame's handler becomes this statement's (none for GoTo 0); error handling in
// progress ends and Err is reset.
class OnErrorStatement final : public Statement {
public:
    // label is null for Resume Next and GoTo 0. Only the pointer is kept; the index is read when
    // the statement runs, because the label may be defined further down.
    OnErrorStatement(ErrorHandlerKind kind, Label *label) : kind_(kind), label_(label) {}
    bool Step(Progress &) override {
        if (CallFrame *frame = RunningFrame()) {
            frame->handlerKind = kind_;
            // -1 stands for no line. Resume Next and GoTo 0 both store it and differ by
            // handlerKind alone.
            frame->handlerLine = label_ ? label_->index : -1;
            frame->handlerStatement = kind_ == ErrorHandlerKind::None ? nullptr : this;
            // With -1 no error is being handled, so a Resume fails until a new resume point is
            // set.
            frame->resumeLine = -1;
        }
        ClearCurrentError();
        return true;
    }
    // The listing spells the keyword "Goto".
    void List(TextBuffer &out) const override {
        out.Append(TokenText(Token::On));
        out.Append(L" Error ");
        if (kind_ == ErrorHandlerKind::ResumeNext) {
            out.Append(L"Resume Next");
            return;
        }
        out.Append(L"Goto ");
        out.Append(label_ ? label_->name : L"0");
    }
    int Keyword() const override { return static_cast<int>(Token::On); }
    void Link() override { ReportUndefinedLabel(label_); }

private:
    ErrorHandlerKind kind_;
    Label *label_;
};

// Compares the spelling, not the value: only the single character 0 counts. A longer form such as
// 00 goes on to ReferenceLabel.
bool IsZero(Lexer &lexer) {
    return lexer.Current() == Token::LiteralNumber && lexer.TextLength() == 1 && lexer.Text()[0] == L'0';
}

// On Error Resume Next | On Error GoTo label | On Error GoTo 0
class OnHandler final : public KeywordHandler {
public:
    int Keyword() const override { return static_cast<int>(Token::On); }
    Statement *ParseStatement() const override {
        Compiler &compiler = CurrentCompiler();
        Lexer &lexer = compiler.Lex();
        if (!lexer.Expect(Token::Error)) return nullptr;
        ErrorHandlerKind kind = ErrorHandlerKind::ResumeNext;
        Label *label = nullptr;
        if (lexer.Accept(Token::Resume)) {
            if (!lexer.Expect(Token::Next)) return nullptr;
        } else {
            if (!lexer.Expect(Token::GoTo)) return nullptr;
            if (IsZero(lexer)) {
                // IsZero only looked at the token, so it has to be consumed here.
                lexer.Advance();
                kind = ErrorHandlerKind::None;
            } else {
                label = compiler.ReferenceLabel();
                if (!label) return nullptr;
                kind = ErrorHandlerKind::GoToLabel;
            }
        }
        Statement *statement = new OnErrorStatement(kind, label);
        if (!statement) compiler.Error(ErrorCode::OutOfMemory);
        return statement;
    }
};

// ---- Resume ----

// Resume Next goes on at the resume point, Resume label at the label (the frame's With
// slots go); both end the error handling and reset Err.
class ResumeStatement final : public Statement {
public:
    explicit ResumeStatement(Label *label) : label_(label) {}
    bool Step(Progress &) override {
        CallFrame *frame = RunningFrame();
        // Only a resumeLine of 0 or above gives a place to go back to; without one the statement
        // fails.
        if (!frame || frame->resumeLine < 0) {
            RaiseError(ErrorCode::ResumeOnlyUsedInOn);
            return false;
        }
        if (label_) {
            current::valueStack->PopTo(frame->Base());
            frame->SetWithCount(0);
            // The loops around the line that failed are left for the label.
            LeaveLoops(frame->resumeLine - 1, label_->index);
            JumpTo(label_->index);
        } else {
            JumpTo(frame->resumeLine);
        }
        // Reset only now, because the unwinding and the jump above still read the old value.
        frame->resumeLine = -1;
        ClearCurrentError();
        return true;
    }
    void List(TextBuffer &out) const override {
        out.Append(TokenText(Token::Resume));
        out.Append(L' ');
        out.Append(label_ ? label_->name : TokenText(Token::Next));
    }
    int Keyword() const override { return static_cast<int>(Token::Resume); }
    void Link() override { ReportUndefinedLabel(label_); }

private:
    Label *label_;
};

// Resume Next | Resume label
class ResumeHandler final : public KeywordHandler {
public:
    int Keyword() const override { return static_cast<int>(Token::Resume); }
    Statement *ParseStatement() const override {
        Compiler &compiler = CurrentCompiler();
        Label *label = nullptr;
        if (!compiler.Lex().Accept(Token::Next)) {
            label = compiler.ReferenceLabel();
            if (!label) return nullptr;
        }
        Statement *statement = new ResumeStatement(label);
        if (!statement) compiler.Error(ErrorCode::OutOfMemory);
        return statement;
    }
};

// ---- Err = n (Error n is a builtin instruction) ----

using NumberAction = void (*)(long number);

// A statement that evaluates one Long and acts on it.
class NumberStatement final : public Statement {
public:
    NumberStatement(Token keyword, ExprNode *number, NumberAction action)
        : keyword_(keyword), number_(number), action_(action) {}
    // The statement owns its expression, which must go first because the member is gone after
    // delete this.
    void Destroy() override {
        DestroyCode(number_);
        delete this;
    }
    // Can be entered again for the same run: when Execute returns false, the next call finds state
    // 1, skips the expression and fetches its value.
    bool Step(Progress &progress) override {
        if (progress.state == kStateStart) {
            progress.state = 1;
            if (!number_->Execute()) return false;
        }
        long number = current::valueStack->Top()->GetLong();
        // Popped before errors are looked at, so a failed conversion leaves no value behind on the
        // stack.
        current::valueStack->Pop();
        if (ErrorPending()) return false;
        action_(number);
        // The value is consumed: only an error may keep this record from completing.
        return !ErrorPending();
    }
    void List(TextBuffer &out) const override {
        out.Append(TokenText(keyword_));
        out.Append(L" = ");
        number_->List(out);
    }
    int Keyword() const override { return static_cast<int>(keyword_); }

private:
    Token keyword_;
    ExprNode *number_;
    NumberAction action_;
};

Statement *ParseNumberStatement(Token keyword, NumberAction action) {
    Compiler &compiler = CurrentCompiler();
    // Only Err demands the equals sign; with another keyword the expression would follow directly.
    if (keyword == Token::Err && !compiler.Lex().Expect(Token::Equal)) return nullptr;
    ExpressionParser parser(compiler.Lex(), BodyScope(), compiler);
    ExprNode *number = parser.ParseExpressionOfType(type_code::Long);
    if (!number) return nullptr;
    Statement *statement = new NumberStatement(keyword, number, action);
    if (!statement) {
        compiler.Error(ErrorCode::OutOfMemory);
        DestroyCode(number);
    }
    return statement;
}

// Err = number
class ErrHandler final : public KeywordHandler {
public:
    int Keyword() const override { return static_cast<int>(Token::Err); }
    Statement *ParseStatement() const override { return ParseNumberStatement(Token::Err, SetCurrentError); }
};

const OnHandler kOnHandler;
const ResumeHandler kResumeHandler;
const ErrHandler kErrHandler;

// The registry keys handlers by token, so the order of the list is free.
const KeywordHandler *const kErrorHandlingStatements[] = {
    &kOnHandler, &kResumeHandler, &kErrHandler, nullptr,
};

}  // namespace

const HandlerFamily kErrorHandlingFamily = {nullptr, nullptr, kErrorHandlingStatements};

}  // namespace qv
