// A user procedure called from a run-time evaluation: its arguments are evaluated by
// the direct evaluator in the order written, then bound to the parameters (positional,
// named, omitted Optional, a ParamArray collecting the rest), and the call runs to its
// end before the evaluation goes on.
//
// The frame binds parameter i to the i-th value above the result slot, so once all
// arguments are known the result slot and one entry per parameter are pushed above the
// written values: a reference to each value (so variables still pass by reference),
// adapted to the parameter's type. After the call the result replaces them all.
//
// While a statement is in progress (the host evaluates from inside one of its
// callbacks) no call can run: 10201.
#include <vector>

#include "engine/call.h"
#include "core/call_out.h"
#include "core/condition_flags.h"
#include "engine/continuation_stack.h"
#include "core/current.h"
#include "engine/frame_arrays.h"
#include "core/raise.h"
#include "values/value_stack.h"
#include "core/engine_context.h"
#include "language/evaluator.h"
#include "macros/runtime_scope.h"
#include "language/expression.h"
#include "language/statements/procedures.h"
#include "language/statements/procedures_scope.h"
#include "values/temporaries.h"
#include "values/value.h"
#include "values/value_classes.h"
#include "values/variant_conversion.h"

namespace qv {

namespace {

ValueStack &Stack() { return *current::valueStack; }

constexpr int kCollected = -1;   // an argument the ParamArray parameter takes

// The parameter each written argument fills, in written order.
struct WrittenArguments {
    std::vector<int> parameter;
    std::vector<bool> given;   // per parameter
};

class ArgumentReader {
public:
    ArgumentReader(DirectEvaluator &evaluator, const Procedure &procedure)
        : evaluator_(evaluator), lexer_(evaluator.Tokens()), procedure_(procedure) {
        int count = procedure.ParameterCount();
        collects_ = count > 0 && procedure.Marker(count - 1) == ParameterMarker::ParamArray;
        positional_ = collects_ ? count - 1 : count;
        written_.given.assign(static_cast<size_t>(count), false);
    }

    // `(` arguments `)` or none, each evaluated onto the ValueStack.
    bool Read() {
        if (!lexer_.Accept(Token::LeftParen)) return Complete();
        while (!EndsArgumentList(lexer_.Current())) {
            if (lexer_.Current() == Token::Comma) {
                if (!SkipPosition()) return false;
                continue;
            }
            if (!ReadOne()) return false;
            if (!lexer_.Accept(Token::Comma)) break;
            if (EndsArgumentList(lexer_.Current())) return Fail(ErrorCode::ExpectingExpression);
        }
        if (!lexer_.Accept(Token::RightParen))
            return Fail(ErrorCode::Expecting, TokenText(Token::RightParen));
        return Complete();
    }

    const WrittenArguments &Written() const { return written_; }
    int Positional() const { return positional_; }
    bool Collects() const { return collects_; }

private:
    // An empty position is allowed only for an Optional parameter.
    bool SkipPosition() {
        if (next_ >= positional_ || procedure_.Marker(next_) != ParameterMarker::Optional)
            return Fail(ErrorCode::ExpectingExpression);
        ++next_;
        lexer_.Advance();
        return true;
    }

    bool ReadOne() {
        int slot;
        if (IsNameToken(lexer_.Current()) && lexer_.MatchAhead(L":=")) {
            slot = procedure_.NamedParameter(lexer_.Text(), lexer_.TextLength());
            if (slot < 0) return Fail(ErrorCode::NoSuchNamedParameter);
            named_ = true;
            lexer_.Advance();
            lexer_.Advance();
        } else if (named_) {
            return Fail(ErrorCode::ExpectingParameterName);
        } else if (next_ < positional_) {
            slot = next_++;
        } else if (collects_) {
            slot = kCollected;
        } else {
            return Fail(ErrorCode::WrongNumberParameters);
        }
        if (slot >= 0 && written_.given[static_cast<size_t>(slot)])
            return Fail(ErrorCode::ParameterAlreadyHasValue);
        if (!evaluator_.Evaluate()) return false;
        written_.parameter.push_back(slot);
        if (slot >= 0) written_.given[static_cast<size_t>(slot)] = true;
        return true;
    }

    // Every parameter that is neither Optional nor the ParamArray needs an argument.
    bool Complete() {
        for (int i = 0; i < positional_; ++i)
            if (!written_.given[static_cast<size_t>(i)] &&
                procedure_.Marker(i) != ParameterMarker::Optional)
                return Fail(ErrorCode::ParameterRequiresExpression, procedure_.ParameterName(i));
        return true;
    }

    bool Fail(ErrorCode code, const wchar_t *extra = nullptr) {
        evaluator_.Report(code, extra);
        return false;
    }

    DirectEvaluator &evaluator_;
    Lexer &lexer_;
    const Procedure &procedure_;
    WrittenArguments written_;
    int positional_ = 0;
    int next_ = 0;
    bool collects_ = false;
    bool named_ = false;
};

// The ParamArray's Variant array of the collected arguments, variables by reference.
bool PushCollected(const WrittenArguments &written, uint32_t start) {
    ULONG count = 0;
    for (int p : written.parameter) count += p == kCollected;
    SAFEARRAY *array = SafeArrayCreateVector(VT_VARIANT, 0, count);
    if (!array) {
        RaiseError(ErrorCode::OutOfMemory);
        return false;
    }
    auto *elements = static_cast<VARIANT *>(array->pvData);
    ULONG next = 0;
    for (size_t i = 0; i < written.parameter.size(); ++i)
        if (written.parameter[i] == kCollected)
            MakeVariant(Stack().At(start + static_cast<uint32_t>(i)), &elements[next++]);
    return PushVariantArray(array) != nullptr;
}

// Another entry for a written value that aliases what it stands for: a by-reference
// Variant temporary (how a variable that aliases a temporary is pushed) is duplicated,
// since a reference to it would be a reference to a reference; anything else goes
// through PushStorage.
bool PushAlias(Value *value) {
    VARIANT *variant = value->VariantStorage();
    bool reference = value->StorageKind() == StorageKind::Temporary && variant &&
                     (variant->vt & VT_BYREF);
    if (!reference) return PushStorage(value);
    Value *copy = PushDefault(type_code::Variant);
    if (copy) *copy->VariantStorage() = *variant;   // a reference owns nothing
    return copy != nullptr;
}

// The result slot and one adapted entry per parameter.
bool PushCallLayout(const Procedure &procedure, const ArgumentReader &reader, uint32_t start) {
    const WrittenArguments &written = reader.Written();
    TypeCode result = procedure.ResultType();
    if (!PushDefault(result ? result : type_code::Variant)) return false;
    for (int i = 0; i < reader.Positional(); ++i) {
        int at = -1;
        for (size_t k = 0; k < written.parameter.size(); ++k)
            if (written.parameter[k] == i) at = static_cast<int>(k);
        if (at < 0) {
            if (!PushMissing()) return false;
            continue;
        }
        if (!PushAlias(Stack().At(start + static_cast<uint32_t>(at)))) return false;
        AdaptTop(procedure.ParameterType(i));
        if (ErrorPending()) return false;
    }
    return !reader.Collects() || PushCollected(written, start);
}

// Runs the frame the call entered until the ContinuationStack is back at depth; what a
// call that did not end leaves above it is unwound.
bool RunToEnd(uint32_t depth) {
    ContinuationStack *stack = current::continuations;
    if (!stack) return false;
    bool moved = stack->MovePending();
    bool done = moved && !ConditionPending() && stack->RunTo(depth) && !ConditionPending();
    if (!moved) stack->ClearPending();
    if (!done) stack->PopTo(depth);
    return done;
}

}  // namespace

namespace {

// A statement in progress (the host evaluates from inside one of its callbacks) owns
// the ContinuationStack's top record and its pending list: no call can run then.
bool CallsCanRun() {
    EngineContext *context = CurrentContext();
    ContinuationStack *stack = current::continuations;
    return context && stack && !context->InsideStep() && stack->PendingCount() == 0;
}

}  // namespace

bool CallWithEvaluatedArguments(DirectEvaluator &evaluator, Procedure *procedure) {
    if (!CallsCanRun()) {
        RaiseError(ErrorCode::BasicBusyCannotProvideRequested);
        return false;
    }
    uint32_t start = Stack().Depth();
    ArgumentReader reader(evaluator, *procedure);
    bool ok = reader.Read();
    uint32_t written = Stack().Depth() - start;
    if (ok && !PushCallLayout(*procedure, reader, start)) {
        if (!ErrorPending()) evaluator.Report(ErrorCode::OutOfMemory);
        ok = false;
    }
    if (ok) {
        uint32_t depth = current::continuations->Depth();
        uint32_t slot = Stack().Depth() - static_cast<uint32_t>(procedure->ParameterCount());
        bool ran = procedure->Run(procedure->ParameterCount()) || RunToEnd(depth);
        // An End in the called code ends the whole run: nothing of the evaluation's
        // frame or values is left then.
        if (!ran || current::continuations->Depth() != depth || Stack().Depth() != slot) {
            RaiseError(ErrorCode::FunctionTerminatedDuringEvaluation);
            ok = false;
        }
    }
    if (ok && written) {
        // The result goes where the written arguments began.
        VARIANT result;
        InitVariant(&result);
        Stack().Top(1)->GetVariant(&result);
        Stack().PopTo(start);
        ok = !ErrorPending() && PushFromVariantTaking(&result);
        if (!ok) ClearOut(&result);
    }
    if (!ok || evaluator.Failed()) {
        Stack().PopTo(start);
        return false;
    }
    return true;
}

}  // namespace qv
