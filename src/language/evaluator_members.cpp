// The direct evaluator's member access on objects (late bound through IDispatch), and
// its entry points for whole texts, constants and assignments.
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/condition_flags.h"
#include "core/call_out.h"
#include "core/current.h"
#include "core/raise.h"
#include "values/value_stack.h"
#include "language/evaluator.h"
#include "language/evaluator_capture.h"
#include "language/evaluator_property.h"
#include "language/member_call.h"
#include "values/temporaries.h"
#include "values/value.h"
#include "values/variant_conversion.h"

namespace qv {

namespace {

ValueStack &Stack() { return *current::valueStack; }

}  // namespace

// `.` name [`(` arguments `)`], `!` name, or `(` arguments `)` for the default member,
// on the object on top of the ValueStack, which the result replaces.
bool DirectEvaluator::Member(bool bangTaken) {
    std::wstring member;
    bool bang = bangTaken || lexer_.Current() == Token::Bang;
    if ((bang || lexer_.Current() == Token::Dot) && !MemberName(bangTaken, bang, &member)) return false;
    return InvokeMember(member, bang);
}

bool DirectEvaluator::CallMemberNamed(const wchar_t *member, int length) {
    std::wstring name(member, static_cast<size_t>(length));
    return InvokeMember(name, false);
}

bool DirectEvaluator::InvokeMember(std::wstring &member, bool bang) {
    std::unique_ptr<MemberCall> call(new (std::nothrow) MemberCall);
    if (!call) {
        Report(ErrorCode::OutOfMemory);
        return false;
    }
    int count = 0;
    if (bang) {
        // The name becomes the default member's String argument.
        if (!PushString(SysAllocStringLen(member.c_str(), static_cast<UINT>(member.size())))) {
            Report(ErrorCode::OutOfMemory);
            return false;
        }
        member.clear();
        count = 1;
    } else if (lexer_.Current() == Token::LeftParen && !MemberArguments(*call, &count)) {
        return false;
    }
    // The last member of an assignment target is not read: it stays as a reference
    // that the assignment puts into.
    bool ok = assignTarget_ && EndsTextHere()
                  ? PushPropertyReference(count, member, call.release()) != nullptr
                  : call->CallOnStack(count, member.c_str(), DISPATCH_METHOD | DISPATCH_PROPERTYGET);
    if (!ok) failed_ = true;
    return ok;
}

bool DirectEvaluator::MemberName(bool bangTaken, bool bang, std::wstring *member) {
    if (!bangTaken) lexer_.Advance();
    if (!IsWordToken(lexer_)) {
        Report(bang ? ErrorCode::ExpectingValidFieldIdentifier : ErrorCode::MethodPropertyNotFound);
        return false;
    }
    member->assign(lexer_.Text(), lexer_.TextLength());
    lexer_.Advance();
    // o.Fields!Total: a `!` right before a word starts the next step.
    NameToken suffix;
    TakeTypeCharacter(suffix);
    return true;
}

// `(` [[name `:=`] value {`,` ...}] `)`, evaluated onto the ValueStack.
bool DirectEvaluator::MemberArguments(MemberCall &call, int *count) {
    lexer_.Advance();
    while (lexer_.Current() != Token::RightParen) {
        if (IsNameToken(lexer_.Current()) && lexer_.MatchAhead(L":=")) {
            call.AddName(lexer_.Text(), lexer_.TextLength());
            lexer_.Advance();
            lexer_.Advance();
        } else if (call.NamedCount()) {
            Report(ErrorCode::ExpectingParameterName);
            return false;
        }
        if (!Evaluate()) return false;
        ++*count;
        if (lexer_.Current() == Token::Comma) {
            lexer_.Advance();
        } else if (lexer_.Current() != Token::RightParen) {
            Report(ErrorCode::Expecting, TokenText(Token::RightParen));
            return false;
        }
    }
    lexer_.Advance();
    return true;
}

bool DirectEvaluator::EvaluateConstant(VARIANT *value) {
    ClearOut(value);
    if (!current::valueStack) {
        Report(ErrorCode::BasicBusyCannotProvideRequested);
        return false;
    }
    CompileTimeErrors errors;
    uint32_t start = Stack().Depth();
    bool ok = Evaluate();
    if (ok) Stack().Top(1)->GetVariant(value);
    int number = errors.Take();
    Stack().PopTo(start);
    if (number) {
        ClearOut(value);
        // A run-time error is the line's error unless one was reported already.
        if (!reported_) errors_.LexError(number, nullptr, lexer_.Column());
        reported_ = true;
        failed_ = true;
        return false;
    }
    return ok;
}

bool DirectEvaluator::EvaluateText(EvaluationMode mode) {
    callMode_ = mode == EvaluationMode::Call || lexer_.Current() == Token::Call;
    if (lexer_.Current() == Token::Call) lexer_.Advance();
    uint32_t start = current::valueStack ? Stack().Depth() : 0;
    if (!Evaluate()) return false;
    if (EndsTextHere()) return true;
    Report(ErrorCode::UnexpectedText);
    Stack().PopTo(start);
    return false;
}

namespace {

// Storage, or the by-reference Variant through which a by-reference parameter bound to
// a Variant temporary is pushed: an assignment reaches what it points at.
bool Assignable(Value *target) {
    if (target->StorageKind() == StorageKind::Storage) return true;
    VARIANT *variant = target->VariantStorage();
    return variant && variant->vt == (VT_BYREF | VT_VARIANT);
}

}  // namespace

bool DirectEvaluator::AssignTop(EvaluationMode mode) {
    Value *target = Stack().Top(2), *value = Stack().Top(1);
    if (!target || !value) return false;
    if (!Assignable(target)) {
        Report(ErrorCode::AssignValueExpression);
        Stack().Pop(2);
        return false;
    }
    target->Assign(value, mode == EvaluationMode::SetAssignment ? AssignMode::Set : AssignMode::Let);
    Stack().Pop(2);
    return !Failed();
}

}  // namespace qv
