// Compile-time binding of the arguments written at a call to the callee's parameters.
#include <new>
#include <vector>

#include "language/call_binding.h"

#include "engine/call.h"
#include "engine/code_object.h"
#include "language/expression.h"
#include "language/expression_elements.h"

namespace qv {

ArgumentSlots::ArgumentSlots(int count)
    : slots_(count > 0 ? new (std::nothrow) ExprNode *[static_cast<size_t>(count)]() : nullptr),
      count_(count > 0 ? static_cast<size_t>(count) : 0) {}

namespace {

// The parameters positional arguments can fill: all but a trailing ParamArray and the
// assigned value of a Property Let or Set.
int PositionalSlots(const Callee *callee) {
    int count = callee->ParameterCount();
    if (count > 0 && callee->Marker(count - 1) == ParameterMarker::ParamArray) --count;
    if (callee->IsProperty() && !callee->ReturnsValue() && count > 0) --count;
    return count;
}

bool AtArgumentEnd(Lexer &lexer, bool parenthesised) {
    Token token = lexer.Current();
    if (parenthesised) return token == Token::RightParen || token == Token::EndOfLine;
    // P = value of a property that assigns has no arguments before the "=".
    return EndsArgumentList(token) || token == Token::Equal;
}

class Binder {
public:
    Binder(ExpressionParser &parser, const Callee *callee, ExprNode **slots)
        : parser_(parser), callee_(callee), slots_(slots), positional_(PositionalSlots(callee)) {}

    bool ReadArguments(bool parenthesised);
    bool Complete();
    void Fail();

private:
    bool Place(ExprNode *argument, int position);

    ExpressionParser &parser_;
    const Callee *callee_;
    ExprNode **slots_;
    int positional_;
    std::vector<ExprNode *> extra_;   // for the ParamArray
    bool failed_ = false;
};

bool Binder::Place(ExprNode *argument, int position) {
    int slot = position;
    if (auto *named = dynamic_cast<NamedArgumentNode *>(argument))
        slot = callee_->NamedParameter(named->Name(), static_cast<int>(wcslen(named->Name())));
    bool paramArray = callee_->ParameterCount() > positional_ &&
                      callee_->Marker(callee_->ParameterCount() - 1) == ParameterMarker::ParamArray;
    if (slot >= positional_ || slot < 0) {
        if (!paramArray || slot != position) {
            DestroyCode(argument);
            parser_.Report(slot < 0 ? ErrorCode::NoSuchNamedParameter : ErrorCode::WrongNumberParameters);
            return false;
        }
        extra_.push_back(argument);
        return true;
    }
    if (slots_[slot]) {
        DestroyCode(argument);
        parser_.Report(ErrorCode::ParameterAlreadyHasValue);
        return false;
    }
    if (!IsCompatible(argument->TypeOf(), callee_->ParameterType(slot))) {
        DestroyCode(argument);
        parser_.Report(ErrorCode::TypeMismatch);
        return false;
    }
    slots_[slot] = argument;
    return true;
}

bool Binder::ReadArguments(bool parenthesised) {
    Lexer &lexer = parser_.Tokens();
    if (AtArgumentEnd(lexer, parenthesised)) return true;
    bool namedSeen = false;
    for (int position = 0;; ++position) {
        bool omitted = lexer.Current() == Token::Comma || AtArgumentEnd(lexer, parenthesised);
        if (omitted) {
            bool optional = position < positional_ && callee_->Marker(position) == ParameterMarker::Optional;
            if (!optional) {
                parser_.Report(ErrorCode::ExpectingExpression);
                return false;
            }
        } else {
            // Arguments collected by a ParamArray are plain expressions.
            const CalleeSignature *signature = position < positional_ ? callee_ : nullptr;
            ExprNode *argument = parser_.ParseArgument(signature, position, &namedSeen);
            if (!argument) return false;
            if (!Place(argument, position)) return false;
        }
        if (!lexer.Accept(Token::Comma)) return true;
    }
}

// Slots without an argument: Optional ones stay empty, others need one.
bool Binder::Complete() {
    for (int i = 0; i < positional_; ++i) {
        if (slots_[i] || callee_->Marker(i) == ParameterMarker::Optional) continue;
        parser_.Report(ErrorCode::ParameterRequiresExpression, callee_->ParameterName(i));
        return false;
    }
    int last = callee_->ParameterCount() - 1;
    if (last >= 0 && callee_->Marker(last) == ParameterMarker::ParamArray) {
        slots_[last] = ParamArrayNode::Create(extra_.data(), static_cast<uint32_t>(extra_.size()));
        extra_.clear();
        if (!slots_[last]) {
            parser_.Report(ErrorCode::OutOfMemory);
            return false;
        }
    }
    return true;
}

void Binder::Fail() {
    for (ExprNode *argument : extra_) DestroyCode(argument);
    extra_.clear();
    for (int i = 0; i < callee_->ParameterCount(); ++i) {
        DestroyCode(slots_[i]);
        slots_[i] = nullptr;
    }
}

}  // namespace

bool ParseArguments(ExpressionParser &parser, const Callee *callee, ExprNode **slots,
                    CallParentheses parentheses) {
    Lexer &lexer = parser.Tokens();
    bool parenthesised = false;
    if (parentheses == CallParentheses::Required) {
        if (!lexer.Expect(Token::LeftParen)) return false;
        parenthesised = true;
    } else if (parentheses == CallParentheses::Allowed || parentheses == CallParentheses::Value) {
        parenthesised = lexer.Accept(Token::LeftParen);
    }
    Binder binder(parser, callee, slots);
    bool read = parenthesised || parentheses != CallParentheses::Value;
    bool ok = (!read || binder.ReadArguments(parenthesised)) && binder.Complete();
    if (ok && parenthesised) ok = lexer.Expect(Token::RightParen);
    if (!ok) binder.Fail();
    return ok;
}

}  // namespace qv
