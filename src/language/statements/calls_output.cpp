// Call statements, expression statements, Debug.Print and Wait.
#include "language/statements/calls_output.h"

#include <wchar.h>
#include <windows.h>

#include <string>
#include <vector>

#include "language/builtin_call.h"
#include "language/call_binding.h"
#include "core/call_out.h"
#include "engine/code_pool.h"
#include "core/condition_flags.h"
#include "core/current.h"
#include "core/raise.h"
#include "engine/declare.h"
#include "engine/text_buffer.h"
#include "values/value_stack.h"
#include "core/engine_context.h"
#include "core/timer_window.h"
#include "language/compiler.h"
#include "language/expression.h"
#include "language/statements/procedures.h"
#include "language/statements/procedures_scope.h"
#include "values/value.h"
#include "values/variant_conversion.h"

namespace qv {

// ---- CallStatement. ----

CallStatement *CallStatement::Create(ExprNode *call, int keyword) {
    // Create takes over the call in either outcome: when no statement could be made the call is
    // destroyed here, so the caller must not destroy it again after a null answer.
    CallStatement *statement = new CallStatement(call, keyword);
    if (!statement) DestroyCode(call);
    return statement;
}

void CallStatement::Destroy() {
    DestroyCode(call_);
    delete this;
}

// The call leaves its result slot on the ValueStack; the statement drops it.
bool CallStatement::Step(Progress &progress) {
    if (progress.state == kStateStart) {
        // The state moves on before Execute runs. When Execute answers false, Step is entered
        // again later with state 1, and then it must not run the call a second time but only drop
        // its result.
        progress.state = 1;
        if (!call_->Execute()) return false;
    }
    current::valueStack->Pop();
    return StepFinished();
}

void CallStatement::List(TextBuffer &out) const {
    // The cast relies on Create having been given a CallNode, as CallHandler does. Create accepts
    // any ExprNode, so a new caller has to keep to this.
    auto *call = static_cast<CallNode *>(call_);
    if (keyword_) {
        out.Append(TokenText(keyword_));
        out.Append(L' ');
        out.Append(call->Target()->CalleeName());
        // A call without arguments lists as the bare name after the keyword, so Call Foo() comes
        // back as Call Foo.
        if (call->ArgumentCount()) call->ListArguments(out, true);
        return;
    }
    out.Append(call->Target()->CalleeName());
    call->ListArguments(out, false);
}

// ---- ExpressionStatement. ----

ExpressionStatement *ExpressionStatement::Create(ExprNode *expression) {
    ExpressionStatement *statement = new ExpressionStatement(expression);
    if (!statement) DestroyCode(expression);
    return statement;
}

void ExpressionStatement::Destroy() {
    DestroyCode(expression_);
    delete this;
}

// State 1 holds the ValueStack depth before the expression plus one, so that whatever
// the member call left is dropped.
bool ExpressionStatement::Step(Progress &progress) {
    if (progress.state == kStateStart) {
        // Depth 4 is stored as 5, and PopTo gets 4 back. The plus one keeps an empty stack apart
        // from the start state: depth 0 is stored as 1, so a Step entered again does not run the
        // expression twice.
        progress.state = static_cast<int32_t>(current::valueStack->Depth()) + 1;
        if (!expression_->Execute()) return false;
    }
    current::valueStack->PopTo(static_cast<uint32_t>(progress.state - 1));
    return StepFinished();
}

void ExpressionStatement::List(TextBuffer &out) const { expression_->List(out); }

namespace {

// ---- Debug.Print ----

class DebugPrintStatement final : public Statement {
public:
    // The pointers are copied into a block of the statement's own. After a null answer the
    // expressions still belong to the caller, unlike with CallStatement::Create, which is why
    // ParseStatement then hands them to Abandon.
    static DebugPrintStatement *Create(std::vector<ExprNode *> &items, bool lineEnd) {
        size_t bytes = items.size() * sizeof(ExprNode *);
        // Without items there is no block, so a null copy means a failed allocation only when
        // items is not empty.
        auto **copy = items.empty() ? nullptr : static_cast<ExprNode **>(Allocate(bytes));
        if (!items.empty() && !copy) return nullptr;
        for (size_t i = 0; i < items.size(); ++i) copy[i] = items[i];
        DebugPrintStatement *statement =
            new DebugPrintStatement(copy, static_cast<uint32_t>(items.size()), lineEnd);
        if (!statement && copy) Free(copy, bytes);
        return statement;
    }
    void Destroy() override {
        for (uint32_t i = count_; i-- > 0;) DestroyCode(items_[i]);
        // Free is given the size that Create allocated, computed anew from count_, so count_ must
        // keep its value for the life of the statement.
        if (items_) Free(items_, count_ * sizeof(ExprNode *));
        delete this;
    }
    // State: the index of the next item to evaluate plus one; all items stay on the
    // ValueStack until the text is made from them.
    bool Step(Progress &progress) override {
        if (progress.state == kStateStart) progress.state = 1;
        while (static_cast<uint32_t>(progress.state) <= count_) {
            ExprNode *item = items_[progress.state - 1];
            // The index advances before Execute, so a Step entered again goes on with the next
            // item. With two items the state runs 1, 2, 3, and 3 is past count_ and ends the loop.
            ++progress.state;
            if (!item->Execute()) return false;
        }
        if (!ErrorPending()) Print();
        // The values are dropped even when a pending error has kept Print from running, as each
        // item has its slot on the stack.
        current::valueStack->Pop(count_);
        return StepFinished();
    }
    void List(TextBuffer &out) const override {
        out.Append(TokenText(Token::Debug));
        out.Append(L".Print");
        for (uint32_t i = 0; i < count_; ++i) {
            out.Append(i ? L"; " : L" ");
            items_[i]->List(out);
        }
        if (!lineEnd_) out.Append(L';');
    }
    int Keyword() const override { return static_cast<int>(Token::Debug); }

private:
    DebugPrintStatement(ExprNode **items, uint32_t count, bool lineEnd)
        : items_(items), count_(count), lineEnd_(lineEnd) {}

    // Items show in their display forms, except that a String shows as its text.
    static void Show(TextBuffer &text, Value *item) {
        if (item->VarType() != VT_BSTR || item->IsArray()) return item->Print(&text);
        // The string is owned here and freed below. A null one adds nothing, since SysStringLen
        // answers 0 for it, and a length from SysStringLen keeps text that follows an embedded
        // null character.
        BSTR s = item->GetString(true);
        text.Append(s ? s : L"", SysStringLen(s));
        SysFreeString(s);
    }

    void Print() const {
        TextBuffer text;
        // The first item lies deepest: with three items Top is asked for 3, 2 and 1, which gives
        // the values in the order written.
        for (uint32_t i = 0; i < count_; ++i) Show(text, current::valueStack->Top(count_ - i));
        if (lineEnd_) text.Append(L"\r\n");
        // A line cut short is not printed as if it were the whole line.
        if (text.Failed()) return RaiseError(ErrorCode::OutOfMemory);
        EngineContext *context = CurrentContext();
        if (context) context->DebugPrint(text.Text(), text.Length());
    }

    ExprNode **items_;
    uint32_t count_;
    bool lineEnd_;
};

// Else counts as an end so that a statement standing before Else on the same line stops there. The
// token is only looked at; the caller's lexer stays on it.
bool EndsStatement(Token token) {
    return token == Token::EndOfLine || token == Token::Colon || token == Token::Apostrophe ||
           token == Token::Else || token == Token::Rem;
}

// Debug.Print [item [; item]... [;]]
class DebugHandler final : public KeywordHandler {
public:
    int Keyword() const override { return static_cast<int>(Token::Debug); }
    Statement *ParseStatement() const override {
        Compiler &compiler = CurrentCompiler();
        ExpressionParser parser(compiler.Lex(), BodyScope(), compiler);
        Lexer &lexer = compiler.Lex();
        if (!lexer.Expect(Token::Dot) || !lexer.Expect(Token::Print)) return nullptr;
        std::vector<ExprNode *> items;
        bool lineEnd = true;
        while (!EndsStatement(lexer.Current())) {
            ExprNode *item = parser.ParseExpression(true);
            // This sees the compiled type only. A Variant can still hold an array at run time,
            // which Show tests for before it asks for a string.
            if (item && (IsArrayType(item->TypeOf()) || IsUserType(item->TypeOf()))) {
                compiler.Error(ErrorCode::ExpectingSimpleExpression);
                DestroyCode(item);
                item = nullptr;
            }
            if (!item) return Abandon(items);
            items.push_back(item);
            lineEnd = true;
            if (!lexer.Accept(Token::Semicolon)) break;
            // Debug.Print a; b; ends with lineEnd false, so the next output continues the line. In
            // Debug.Print a; b the item b sets it back to true, and Debug.Print alone prints just
            // a line end.
            lineEnd = false;
        }
        DebugPrintStatement *statement = DebugPrintStatement::Create(items, lineEnd);
        if (!statement) {
            compiler.Error(ErrorCode::OutOfMemory);
            return Abandon(items);
        }
        return statement;
    }

private:
    // Destroys the items parsed so far, which no statement owns yet, and answers null so that a
    // failing parse can return it directly.
    static Statement *Abandon(std::vector<ExprNode *> &items) {
        for (ExprNode *item : items) DestroyCode(item);
        return nullptr;
    }
};

// ---- Wait ----

constexpr double kLongestWait = 1000000.0;
// Milliseconds slept in one Step at most. A longer wait returns false between slices, so control
// goes back to the caller that often.
constexpr DWORD kSlice = 100;

// State: 0 start, 1 the seconds evaluated, then the remaining milliseconds plus two
// (at most 10^9, so it fits).
class WaitStatement final : public Statement {
public:
    static WaitStatement *Create(ExprNode *seconds) {
        WaitStatement *statement = new WaitStatement(seconds);
        if (!statement) DestroyCode(seconds);
        return statement;
    }
    void Destroy() override {
        DestroyCode(seconds_);
        delete this;
    }
    bool Step(Progress &progress) override {
        if (progress.state == kStateStart) {
            progress.state = 1;
            if (!seconds_->Execute()) return false;
        }
        if (progress.state == 1) {
            double seconds = current::valueStack->Top()->GetDouble();
            // The slot is dropped before the error test, so a value that does not convert to
            // Double leaves nothing behind on the stack.
            current::valueStack->Pop();
            if (ErrorPending()) return false;
            // Written as a negation so that a NaN ends the wait as well, together with zero and
            // negative values.
            if (!(seconds > 0)) return StepFinished();
            if (seconds > kLongestWait) seconds = kLongestWait;
            // 0.25 seconds gives 250 and state 252; a slice that took 110 milliseconds then leaves
            // 140 and state 142. Adding two keeps a remainder of 0 or 1 apart from states 0 and 1.
            progress.state = static_cast<int32_t>(seconds * 1000.0 + 0.5) + 2;
            return false;   // the first slice comes with the next turn
        }
        DWORD remaining = static_cast<DWORD>(progress.state - 2);
        DWORD slice = remaining < kSlice ? remaining : kSlice;
        DWORD started = GetTickCount();
        SleepSlice(slice);
        // The time is measured because a slice can last longer than asked. The unsigned difference
        // stays right when the tick count wraps round to 0 in between.
        DWORD elapsed = GetTickCount() - started;
        if (elapsed >= remaining) return StepFinished();
        progress.state = static_cast<int32_t>(remaining - elapsed) + 2;
        return false;
    }
    void List(TextBuffer &out) const override {
        out.Append(TokenText(Token::Wait));
        out.Append(L' ');
        seconds_->List(out);
    }
    int Keyword() const override { return static_cast<int>(Token::Wait); }

private:
    explicit WaitStatement(ExprNode *seconds) : seconds_(seconds) {}

    // The engine lock is released while the thread sleeps.
    static void SleepSlice(DWORD milliseconds) {
        EngineContext *context = CurrentContext();
        if (!context) {
            Sleep(milliseconds);
            return;
        }
        // Where the version value has the top bit set and the next clear, a sleeping
        // thread would stop the host's messages: the slice is the timer window's wait.
        if ((GetVersion() & 0xC0000000u) == 0x80000000u) return WaitTick(*context);
        // The object has to be made before Sleep and stay in scope until it returns, as its
        // lifetime spans the release.
        CallOut out(context);
        Sleep(milliseconds);
    }

    ExprNode *seconds_;
};

// Wait seconds
class WaitHandler final : public KeywordHandler {
public:
    int Keyword() const override { return static_cast<int>(Token::Wait); }
    Statement *ParseStatement() const override {
        Compiler &compiler = CurrentCompiler();
        ExpressionParser parser(compiler.Lex(), BodyScope(), compiler);
        ExprNode *seconds = parser.ParseExpressionOfType(type_code::Double);
        if (!seconds) return nullptr;
        // On a null answer Create has already destroyed seconds, so only the error is left to
        // report.
        WaitStatement *statement = WaitStatement::Create(seconds);
        if (!statement) compiler.Error(ErrorCode::OutOfMemory);
        return statement;
    }
};

// ---- Call ----

// Call with a builtin: the builtin's statement (a function's result dropped), listed
// after the keyword with its arguments in parentheses.
class CalledBuiltinStatement final : public Statement {
public:
    CalledBuiltinStatement(Statement *inner, Token token, bool parenthesised)
        : inner_(inner), token_(token), parenthesised_(parenthesised) {}
    void Destroy() override {
        DestroyCode(inner_);
        delete this;
    }
    // The inner statement keeps its own states in the same Progress, so this wrapper must not
    // store anything there.
    bool Step(Progress &progress) override { return inner_->Step(progress); }
    // The builtin statement lists as its name, then one blank and its arguments.
    void List(TextBuffer &out) const override {
        TextBuffer inner;
        inner_->List(inner);
        const wchar_t *name = TokenText(token_);
        uint32_t length = static_cast<uint32_t>(wcslen(name));
        out.Append(TokenText(Token::Call));
        out.Append(L' ');
        out.Append(name);
        if (!parenthesised_) return;
        out.Append(L'(');
        // For a builtin with a five-letter name the inner text is the name, a blank and the
        // arguments, so copying starts at index 6. A text of 6 characters or fewer has no
        // arguments and leaves the parentheses empty.
        if (inner.Length() > length + 1) out.Append(inner.Text() + length + 1, inner.Length() - length - 1);
        out.Append(L')');
    }
    int Keyword() const override { return static_cast<int>(Token::Call); }

private:
    Statement *inner_;
    Token token_;
    bool parenthesised_;
};

// Call builtin [( arguments )]: the arguments are bound as for the builtin's statement.
Statement *CallBuiltin(ExpressionParser &parser, const NameToken &name) {
    Compiler &compiler = CurrentCompiler();
    Lexer &lexer = parser.Tokens();
    bool parenthesised = lexer.Accept(Token::LeftParen);
    bool found = false;
    Statement *inner = ParseBuiltinStatement(parser, name.token, &found, BuiltinRows::Either);
    // A null inner has two meanings. With found false the name is no builtin and the error is
    // raised here; with found true the parse gave up, and no further error is added.
    if (!found) {
        compiler.Error(ErrorCode::ExpectingSubroutineFunctionName);
        return nullptr;
    }
    if (!inner) return nullptr;
    if (parenthesised && !lexer.Expect(Token::RightParen)) {
        DestroyCode(inner);
        return nullptr;
    }
    // The new statement owns inner from here on; until then each failing path has to destroy it.
    Statement *statement = new CalledBuiltinStatement(inner, name.token, parenthesised);
    if (!statement) {
        DestroyCode(inner);
        compiler.Error(ErrorCode::OutOfMemory);
    }
    return statement;
}

// Call name [( arguments )]: a Sub, a Function whose result is dropped, or a builtin.
class CallHandler final : public KeywordHandler {
public:
    int Keyword() const override { return static_cast<int>(Token::Call); }
    Statement *ParseStatement() const override {
        Compiler &compiler = CurrentCompiler();
        ExpressionParser parser(compiler.Lex(), BodyScope(), compiler);
        Lexer &lexer = compiler.Lex();
        if (!IsNameToken(lexer.Current()) && !IsBuiltinToken(lexer.Current())) {
            compiler.Error(ErrorCode::ExpectingSubroutineFunctionName);
            return nullptr;
        }
        NameBuffer buffer;
        NameToken name = TakeName(parser, buffer);
        std::wstring text(name.text, static_cast<size_t>(name.length));
        ProcedureSymbol *symbol = compiler.FindProcedure(text.c_str());
        // A property is found by the same lookup as a Sub or Function, so it has to be refused
        // before the symbol is used as a callee.
        if (symbol && AsProcedure(symbol)->IsProperty()) {
            compiler.Error(ErrorCode::CallProperty);
            return nullptr;
        }
        // The module's procedures are searched first, then declared ones, and only a name found in
        // neither goes to CallBuiltin. A procedure therefore hides a builtin of the same name.
        const Callee *callee = symbol ? static_cast<const Callee *>(AsProcedure(symbol))
                                      : FindDeclared(compiler.Module(), text.c_str());
        if (!callee) return CallBuiltin(parser, name);
        int count = callee->ParameterCount();
        ArgumentSlots slots(count);
        if (!slots.Made()) {
            compiler.Error(ErrorCode::OutOfMemory);
            return nullptr;
        }
        if (!ParseArguments(parser, callee, slots.Data(), CallParentheses::Allowed)) return nullptr;
        CallNode *call = MakeCall(callee, slots.Data(), static_cast<uint32_t>(count));
        Statement *statement = call ? CallStatement::Create(call, static_cast<int>(Token::Call)) : nullptr;
        if (!statement) compiler.Error(ErrorCode::OutOfMemory);
        return statement;
    }
};

const DebugHandler kDebugHandler;
const WaitHandler kWaitHandler;
const CallHandler kCallHandler;

// The null entry ends the list, so new handlers go before it.
const KeywordHandler *const kCallsOutputStatements[] = {
    &kCallHandler, &kDebugHandler, &kWaitHandler, nullptr,
};

}  // namespace

// These handlers override ParseStatement and stand in the third list; handlers with ParseItem or
// ParseLine belong in the first two, as in kDeclarationFamily.
const HandlerFamily kCallsOutputFamily = {nullptr, nullptr, kCallsOutputStatements};

}  // namespace qv
