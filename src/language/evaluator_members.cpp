// The direct evaluator's member access on objects (late bound through IDispatch), and
// its entry points for whole texts, constants and assignments.
#include <string>
#include <vector>

#include "engine/condition_flags.h"
#include "engine/current.h"
#include "engine/runtime_error.h"
#include "engine/value_stack.h"
#include "language/evaluator.h"
#include "language/evaluator_capture.h"
#include "values/temporaries.h"
#include "values/value.h"
#include "values/variant_conversion.h"

namespace qv {

namespace {

ValueStack &Stack() { return *current::valueStack; }

// The arguments of one member call, last argument first as IDispatch wants them, with
// the names of the named ones (which come after every positional one).
class MemberCall {
public:
    ~MemberCall() {
        for (VARIANT &v : arguments_) VariantClear(&v);
    }
    // Takes the top count values of the ValueStack, the first one pushed first.
    void TakeFromStack(int count) {
        arguments_.resize(count);
        for (int i = 0; i < count; ++i) {
            VariantInit(&arguments_[i]);
            Stack().Top(i + 1)->GetVariant(&arguments_[i]);
        }
    }
    void AddName(const wchar_t *text, int length) { names_.emplace_back(text, length); }
    int Count() const { return static_cast<int>(arguments_.size()); }
    int NamedCount() const { return static_cast<int>(names_.size()); }

    // Identifiers of the member and of the named arguments. False after an error.
    bool Identify(IDispatch *object, const std::wstring &member, DISPID *memberId) {
        if (member.empty() && names_.empty()) {
            *memberId = DISPID_VALUE;
            return true;
        }
        std::vector<LPOLESTR> texts;
        texts.push_back(const_cast<LPOLESTR>(member.empty() ? L"" : member.c_str()));
        for (const std::wstring &name : names_) texts.push_back(const_cast<LPOLESTR>(name.c_str()));
        ids_.assign(texts.size(), DISPID_UNKNOWN);
        HRESULT hr = object->GetIDsOfNames(IID_NULL, texts.data(), static_cast<UINT>(texts.size()),
                                           kLanguageLocale, ids_.data());
        *memberId = member.empty() ? DISPID_VALUE : ids_[0];
        if (!member.empty() && ids_[0] == DISPID_UNKNOWN) {
            // An unknown name is a missing member, whatever the object answered.
            RaiseAutomationError(DISP_E_MEMBERNOTFOUND, nullptr, 0, Count());
            return false;
        }
        for (size_t i = 1; i < ids_.size(); ++i) {
            if (ids_[i] != DISPID_UNKNOWN) continue;
            RaiseError(ErrorCode::OLEAutomationNoSuchNamed);
            return false;
        }
        // The arguments lie last first, and the named ones are the last given, so
        // their identifiers go in reverse order too.
        namedIds_.assign(ids_.rbegin(), ids_.rend() - 1);
        return true;
    }

    bool Invoke(IDispatch *object, DISPID member, VARIANT *result) {
        DISPPARAMS params = {arguments_.data(), NamedCount() ? namedIds_.data() : nullptr,
                             static_cast<UINT>(Count()), static_cast<UINT>(NamedCount())};
        EXCEPINFO exception = {};
        UINT argumentError = 0;
        HRESULT hr = object->Invoke(member, IID_NULL, kLanguageLocale,
                                    DISPATCH_METHOD | DISPATCH_PROPERTYGET, &params, result,
                                    &exception, &argumentError);
        if (SUCCEEDED(hr)) return true;
        RaiseAutomationError(hr, &exception, argumentError, Count());
        return false;
    }

private:
    std::vector<VARIANT> arguments_;
    std::vector<std::wstring> names_;
    std::vector<DISPID> ids_;
    std::vector<DISPID> namedIds_;
};

}  // namespace

// `.` name [`(` arguments `)`], `!` name, or `(` arguments `)` for the default member,
// on the object on top of the ValueStack, which the result replaces.
bool DirectEvaluator::Member(bool bangTaken) {
    Token token = lexer_.Current();
    std::wstring member;
    bool bang = bangTaken || token == Token::Bang;
    if (token == Token::Dot || bang) {
        if (!bangTaken) lexer_.Advance();
        if (!IsWordToken(lexer_)) {
            Report(bang ? ErrorCode::ExpectingValidFieldIdentifier : ErrorCode::MethodPropertyNotFound);
            return false;
        }
        member.assign(lexer_.Text(), lexer_.TextLength());
        lexer_.Advance();
        lexer_.TakeTypeCharacter();
    }
    MemberCall call;
    int count = 0;
    if (bang) {
        // The name becomes the default member's String argument.
        if (!PushString(SysAllocStringLen(member.c_str(), static_cast<UINT>(member.size())))) {
            Report(ErrorCode::OutOfMemory);
            return false;
        }
        member.clear();
        count = 1;
    } else if (lexer_.Current() == Token::LeftParen) {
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
            ++count;
            if (lexer_.Current() == Token::Comma) lexer_.Advance();
            else if (lexer_.Current() != Token::RightParen) {
                Report(ErrorCode::Expecting, TokenText(Token::RightParen));
                return false;
            }
        }
        lexer_.Advance();
    }
    call.TakeFromStack(count);
    IDispatch *object = Stack().Top(count + 1)->GetObjectRef();
    if (object) object->AddRef();
    Stack().Pop(static_cast<uint32_t>(count + 1));
    VARIANT result;
    VariantInit(&result);
    DISPID id = DISPID_VALUE;
    bool ok = !Failed();
    if (ok && !object) {
        RaiseError(ErrorCode::OLEAutomationObjectVarNothing);
        ok = false;
    }
    ok = ok && call.Identify(object, member, &id) && call.Invoke(object, id, &result);
    if (object) object->Release();
    if (!ok || !PushVariantTaking(&result)) {
        VariantClear(&result);
        failed_ = true;
        return false;
    }
    return true;
}

bool DirectEvaluator::EvaluateConstant(VARIANT *value) {
    VariantClear(value);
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
        VariantClear(value);
        if (!failed_) errors_.LexError(number, nullptr, lexer_.Column());
        failed_ = true;
        return false;
    }
    return ok;
}

bool DirectEvaluator::EvaluateText(EvaluationMode mode) {
    if (mode == EvaluationMode::Call || lexer_.Current() == Token::Call) {
        if (lexer_.Current() == Token::Call) lexer_.Advance();
    }
    uint32_t start = current::valueStack ? Stack().Depth() : 0;
    if (!Evaluate()) return false;
    if (EndsTextHere()) return true;
    Report(ErrorCode::UnexpectedText);
    Stack().PopTo(start);
    return false;
}

bool DirectEvaluator::AssignTop(EvaluationMode mode) {
    Value *target = Stack().Top(2), *value = Stack().Top(1);
    if (!target || !value) return false;
    if (target->StorageKind() != StorageKind::Storage) {
        Report(ErrorCode::AssignValueExpression);
        Stack().Pop(2);
        return false;
    }
    target->Assign(value, mode == EvaluationMode::SetAssignment ? AssignMode::Set : AssignMode::Let);
    Stack().Pop(2);
    return !Failed();
}

}  // namespace qv
