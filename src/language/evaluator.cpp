// The direct evaluator: precedence climbing over primaries, with the value of each
// piece pushed on the ValueStack as soon as it is read.
#include "language/evaluator.h"
#include "core/call_out.h"
#include "language/expression.h"

#include <string.h>
#include <wctype.h>

#include <vector>

#include "language/builtin_call.h"
#include "core/condition_flags.h"
#include "core/current.h"
#include "values/value_stack.h"
#include "language/evaluator_capture.h"
#include "language/expression_operators.h"
#include "values/temporaries.h"
#include "values/user_type.h"
#include "values/value.h"

namespace qv {

namespace {

constexpr int kMaxNesting = 200;

ValueStack &Stack() { return *current::valueStack; }

// Keeps the name of the current token while the lexer moves on.
struct NameCopy {
    wchar_t text[Lexer::kTokenCapacity];
    NameToken name;

    explicit NameCopy(Lexer &lexer) {
        name.token = lexer.Current();
        name.length = lexer.TextLength();
        name.column = lexer.Column();
        memcpy(text, lexer.Text(), (name.length + 1) * sizeof(wchar_t));
        name.text = text;
    }
};

bool EndsText(Token token) {
    return token == Token::EndOfLine || token == Token::Apostrophe || token == Token::Rem;
}

bool SameName(const OLECHAR *a, const wchar_t *b, int length) {
    return a && static_cast<int>(wcslen(a)) == length &&
           CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, a, length, b, length) == CSTR_EQUAL;
}

}  // namespace

DirectEvaluator::DirectEvaluator(Lexer &lexer, EvaluationScope &scope, LexErrorSink &errors)
    : lexer_(lexer), scope_(scope), errors_(errors) {}

bool IsWordToken(const Lexer &lexer) {
    Token token = lexer.Current();
    if (token == Token::LiteralNumber || token == Token::LiteralString || token == Token::LiteralDate)
        return false;
    wchar_t first = lexer.Text()[0];
    return IsNameToken(token) || iswalpha(first) || first == L'_';
}

void DirectEvaluator::Report(ErrorCode code, const wchar_t *extra) {
    if (!failed_) errors_.LexError(static_cast<int>(code), extra, lexer_.Column());
    failed_ = reported_ = true;
}

void DirectEvaluator::ReportAt(ErrorCode code, int column) {
    if (!failed_) errors_.LexError(static_cast<int>(code), nullptr, column);
    failed_ = reported_ = true;
}

bool DirectEvaluator::EndsTextHere() const { return EndsText(lexer_.Current()); }

bool DirectEvaluator::Failed() const {
    return failed_ || ErrorPending();
}

bool DirectEvaluator::Evaluate() {
    if (!current::valueStack) {
        Report(ErrorCode::BasicBusyCannotProvideRequested);
        return false;
    }
    if (depth_ == 0) failed_ = reported_ = false;
    uint32_t start = Stack().Depth();
    if (++depth_ > kMaxNesting) Report(ErrorCode::ExpectingExpression);
    bool ok = !failed_ && Primary() && Climb(0);
    --depth_;
    if (ok && !Failed() && Stack().Depth() == start + 1) return true;
    Stack().PopTo(start);
    return false;
}

// The right side of an operator is extended first by every operator of higher
// precedence that follows it; operators of equal precedence apply left to right.
bool DirectEvaluator::Climb(int minimum) {
    while (OperatorElement *op = BinaryOperatorFor(lexer_.Current())) {
        if (op->Precedence() < minimum) return true;
        lexer_.Advance();
        if (!Primary()) return false;
        while (OperatorElement *next = BinaryOperatorFor(lexer_.Current())) {
            if (next->Precedence() <= op->Precedence()) break;
            if (!Climb(next->Precedence())) return false;
        }
        if (!ApplyBinary(op->OperatorKind())) return false;
    }
    return true;
}

// A `+` of a Variant and a String outside a Variant concatenates, as in compiled code.
bool DirectEvaluator::ApplyBinary(int kind) {
    Value *left = Stack().Top(2), *right = Stack().Top(1);
    auto operatorKind = static_cast<OperatorKind>(kind);
    bool leftVariant = left->KindFlags() & kKindVariantOrObject;
    bool rightString = !(right->KindFlags() & kKindVariantOrObject) && right->VarType() == VT_BSTR;
    if (operatorKind == OperatorKind::Add && leftVariant && rightString)
        operatorKind = OperatorKind::VariantConcatenate;
    left->BinaryOp(operatorKind, nullptr, true);
    return !Failed();
}

bool DirectEvaluator::ApplyUnary(int kind) {
    Stack().Top(1)->UnaryOp(static_cast<OperatorKind>(kind), nullptr);
    return !Failed();
}

// A primary: `(` expression `)`, a unary operator with the primary after it, a
// literal, a name, or `.` of the innermost With object; then what may follow a value.
bool DirectEvaluator::Primary() {
    if (++depth_ > kMaxNesting) {
        --depth_;
        Report(ErrorCode::ExpectingExpression);
        return false;
    }
    bool ok;
    if (OperatorElement *unary = UnaryOperatorFor(lexer_.Current())) {
        lexer_.Advance();
        ok = Primary() && ApplyUnary(unary->OperatorKind());
    } else if (lexer_.Current() == Token::LeftParen) {
        ok = Parenthesized() && Continuation();
    } else if (lexer_.Current() == Token::Dot) {
        ok = WithObject() && Continuation();
    } else if (IsNameToken(lexer_.Current()) || IsBuiltinToken(lexer_.Current())) {
        ok = Name() && Continuation();
    } else {
        ok = Literal();
    }
    --depth_;
    return ok && !Failed();
}

bool DirectEvaluator::Parenthesized() {
    lexer_.Advance();
    if (!Primary() || !Climb(0)) return false;
    if (lexer_.Current() != Token::RightParen) {
        Report(ErrorCode::Expecting, TokenText(Token::RightParen));
        return false;
    }
    lexer_.Advance();
    return true;
}

bool DirectEvaluator::Literal() {
    VARIANT value;
    InitVariant(&value);
    if (!lexer_.LiteralValue(&value)) {
        Report(scope_.AtCompileTime() ? ErrorCode::ExpectingConstantFunctionName
                                      : ErrorCode::ExpectingConstantVarNameFunction);
        return false;
    }
    if (!PushFromVariantTaking(&value)) {
        ClearOut(&value);
        Report(ErrorCode::OutOfMemory);
        return false;
    }
    return true;
}

// A name is a variable or constant, else (at run time) a user procedure, else a
// builtin, else a global object.
bool DirectEvaluator::Name() {
    NameCopy copy(lexer_);
    lexer_.Advance();
    TakeTypeCharacter(copy.name);
    const NameToken &name = copy.name;
    Lookup found = scope_.PushVariable(*this, name);
    if (found == Lookup::NotFound && !scope_.AtCompileTime()) found = scope_.CallProcedure(*this, name);
    if (found == Lookup::NotFound) found = scope_.CallBuiltin(*this, name);
    if (found == Lookup::NotFound) found = scope_.PushGlobalObject(*this, name);
    if (found == Lookup::Found) return !Failed();
    if (found == Lookup::NotFound)
        ReportAt(scope_.AtCompileTime() ? ErrorCode::ExpectingConstantFunctionName
                                        : ErrorCode::ExpectingConstantVarNameFunction,
                 name.column);
    failed_ = true;
    return false;
}

// The lexer reads a `!` right after a name as the Single type character; when a word
// follows it directly, it was the `!` of a default-member access (rs!Field) instead.
void DirectEvaluator::TakeTypeCharacter(NameToken &name) { bangTaken_ = TakeNameSuffix(lexer_, name); }

bool DirectEvaluator::WithObject() {
    Lookup found = scope_.PushWithObject(*this);
    if (found == Lookup::Found) return Member();
    if (found == Lookup::NotFound) Report(ErrorCode::NotInsideWithBlock);
    failed_ = true;
    return false;
}

// After a value: `(` indexes an array or calls an object's default member, `.` reaches
// an element of a user-defined type or a member of an object, `!` the default member
// with a name.
bool DirectEvaluator::Continuation() {
    for (;;) {
        if (Failed()) return false;
        Token token = lexer_.Current();
        Value *top = Stack().Top(1);
        bool object = top->IsObject();
        if (bangTaken_) {
            bangTaken_ = false;
            if (!object) {
                Report(ErrorCode::TypeMismatch);
                return false;
            }
            if (!Member(true)) return false;
        } else if (token == Token::LeftParen) {
            if (top->IsArray()) {
                if (!Index()) return false;
            } else if (object) {
                if (!Member()) return false;
            } else {
                Report(ErrorCode::ExpectingArrayVar);
                return false;
            }
        } else if (token == Token::Dot && top->UserType()) {
            if (!UserTypeElement()) return false;
        } else if ((token == Token::Dot || token == Token::Bang) && object) {
            if (!Member()) return false;
        } else {
            return true;
        }
    }
}

bool DirectEvaluator::EvaluateArguments(int *count) {
    *count = 0;
    if (lexer_.Current() != Token::LeftParen) return true;
    lexer_.Advance();
    if (lexer_.Current() == Token::RightParen) {
        lexer_.Advance();
        return true;
    }
    for (;;) {
        if (!Evaluate()) return false;
        ++*count;
        if (lexer_.Current() == Token::RightParen) break;
        if (lexer_.Current() != Token::Comma) {
            Report(ErrorCode::Expecting, TokenText(Token::RightParen));
            return false;
        }
        lexer_.Advance();
    }
    lexer_.Advance();
    return true;
}

// `(` indexes `)` on an array: as many indexes as dimensions; `()` is the whole array.
bool DirectEvaluator::Index() {
    int count = 0;
    if (!EvaluateArguments(&count)) return false;
    if (count == 0) return true;
    Value *array = Stack().Top(count + 1);
    array->Index(count, kIndexRead);
    return !Failed();
}

// `.` element of a user-defined type: a reference to the element's storage replaces the
// reference to the whole value.
bool DirectEvaluator::UserTypeElement() {
    lexer_.Advance();
    Value *base = Stack().Top(1);
    const UserTypeLayout *layout = base->UserType();
    const qv::UserTypeElement *element = nullptr;
    if (IsNameToken(lexer_.Current())) {
        for (int i = 0; layout && i < layout->elementCount; ++i) {
            if (SameName(layout->elements[i].name, lexer_.Text(), lexer_.TextLength()))
                element = &layout->elements[i];
        }
    }
    if (!element || element->dimensionCount != 0 || !base->Address()) {
        Report(ErrorCode::UserDefinedTypeElementDoes);
        return false;
    }
    lexer_.Advance();
    // The base is storage or a reference to it; the storage outlives both, so the base
    // can go before the element's reference is pushed, keeping the Arena in order.
    void *address = static_cast<unsigned char *>(base->Address()) + element->offset;
    Stack().Pop();
    if (!PushReference(address, element->type, element->userType)) {
        Report(ErrorCode::OutOfMemory);
        return false;
    }
    return true;
}

}  // namespace qv
