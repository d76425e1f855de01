// The direct evaluator: evaluates an expression while it parses it, leaving the result
// on the ValueStack instead of building code. It computes constant expressions at
// compile time (Const values, array bounds, fixed-string lengths) and, at run time, the
// host's and the debugger's requests to evaluate or assign a text in the scope of a
// frame at a chosen call depth.
//
// It reads the same tokens, uses the same operator elements and the same value objects
// as compiled code, so operators and conversions give the same results; only unary
// operators bind differently: a unary operator takes the primary after it, not a whole
// expression, so -2 ^ 2 is 4 and Not a = b compares Not a with b. Binary operators climb
// by their precedence fields, equal precedence applying left to right.
//
// On an error the ValueStack is cut back to its depth before the evaluation.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>

#include "language/expression_scope.h"
#include "language/lexer.h"

namespace qv {

// Whether the current token is a word (a name or any keyword), as member names are.
bool IsWordToken(const Lexer &lexer);

}  // namespace qv

namespace qv {

class DirectEvaluator;
class MemberCall;
class Value;
struct BuiltinDescriptor;

// The names an evaluation can see. At compile time there is no frame: only constants
// and builtins; at run time the frame's procedure, its module and the engine's global
// names. Each lookup pushes exactly one value on success.
class EvaluationScope {
public:
    virtual bool AtCompileTime() const = 0;
    // A variable or constant of the frame's procedure (parameters, locals, statics,
    // constants), then of its module, then a global name. At compile time a variable
    // reports 10614; a type character that disagrees with the declaration 10543.
    virtual Lookup PushVariable(DirectEvaluator &evaluator, const NameToken &name) = 0;
    // Run time only: a user procedure, its arguments evaluated by the evaluator, run to
    // completion (10525 when it ends abnormally).
    virtual Lookup CallProcedure(DirectEvaluator &evaluator, const NameToken &name) = 0;
    // A builtin of the name's token, function table first (10540 when blocked).
    virtual Lookup CallBuiltin(DirectEvaluator &evaluator, const NameToken &name) = 0;
    // A global object known to the engine.
    virtual Lookup PushGlobalObject(DirectEvaluator &evaluator, const NameToken &name) = 0;
    // The object of the innermost With slot of the frame; NotFound when there is none.
    virtual Lookup PushWithObject(DirectEvaluator &evaluator) = 0;

protected:
    ~EvaluationScope() = default;
};

// What the caller wants from the text (the numbers are the host interface's modes).
enum class EvaluationMode : int { Value = 1, LetAssignment = 2, SetAssignment = 3, Call = 6 };

class DirectEvaluator {
public:
    DirectEvaluator(Lexer &lexer, EvaluationScope &scope, LexErrorSink &errors);
    DirectEvaluator(const DirectEvaluator &) = delete;
    DirectEvaluator &operator=(const DirectEvaluator &) = delete;

    // One expression at the current token; its value is left on top of the ValueStack.
    bool Evaluate();
    // The constant expression at the current token, as a Variant (compile time: Const,
    // bounds, lengths); the ValueStack is back at its depth afterwards. Run-time errors
    // of the operators are reported as compile errors of the line.
    bool EvaluateConstant(VARIANT *value);
    // A whole text: the expression, then nothing but a comment (10576 "Unexpected
    // text."). With the Call mode a leading `Call` is skipped.
    bool EvaluateText(EvaluationMode mode);
    // Assigns: the target (storage kind 1, else 10549) lies below the value on the
    // ValueStack; both are removed.
    bool AssignTop(EvaluationMode mode);

    // While set, a target that ends in an object's member leaves a reference to that
    // property instead of reading it (EvaluatePut's target).
    void SetAssignTarget(bool target) { assignTarget_ = target; }

    // Whether the text is a call (it started with `Call`): a Sub may be called, and the
    // text has no value to show.
    bool CallMode() const { return callMode_; }

    // For scopes: `(` arguments `)` (or none), evaluated onto the ValueStack; count
    // receives how many were pushed.
    bool EvaluateArguments(int *count);

    // For scopes: a builtin of the name's token (the function row first, then the
    // instruction row, which reports 10581) with its arguments, its result pushed; 10540
    // when the host disabled it. NotFound (nothing consumed) when the token has none.
    Lookup CallBuiltinFunction(const NameToken &name);
    // For scopes: the named member of the object on top of the ValueStack (an
    // unqualified extension's member), with its arguments; the result replaces it.
    bool CallMemberNamed(const wchar_t *member, int length);

    // Reports a compile-style error at the current token and fails the evaluation.
    void Report(ErrorCode code, const wchar_t *extra = nullptr);
    void ReportAt(ErrorCode code, int column);
    bool Failed() const;
    Lexer &Tokens() { return lexer_; }
    EvaluationScope &Scope() { return scope_; }

private:
    bool Climb(int minimum);
    bool Primary();
    bool Parenthesized();
    bool Literal();
    bool Name();
    void TakeTypeCharacter(NameToken &name);
    bool WithObject();
    bool Continuation();
    bool Index();
    bool UserTypeElement();
    bool Member(bool bangTaken = false);
    bool InvokeMember(std::wstring &member, bool bang);
    bool BuiltinArguments(const BuiltinDescriptor &row, int *positions, int *pushed);
    bool MemberName(bool bangTaken, bool bang, std::wstring *member);
    bool MemberArguments(MemberCall &call, int *count);
    bool EndsTextHere() const;
    bool ApplyBinary(int kind);
    bool ApplyUnary(int kind);

    Lexer &lexer_;
    EvaluationScope &scope_;
    LexErrorSink &errors_;
    bool failed_ = false;
    bool reported_ = false;    // an error went to the sink (a failure may be a raise only)
    bool bangTaken_ = false;   // a `!` the lexer took as a type character
    bool assignTarget_ = false;
    bool callMode_ = false;
    int depth_ = 0;
};

}  // namespace qv
