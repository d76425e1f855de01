// Operator precedence parsing of expressions, their factors and call arguments.
#include "language/expression.h"

#include <string.h>
#include <new>

#include "language/builtin_call.h"
#include "core/call_out.h"
#include "engine/call.h"
#include "engine/constant_node.h"
#include "engine/expression.h"
#include "language/check_type.h"
#include "language/evaluator.h"
#include "language/expression_elements.h"
#include "language/expression_members.h"
#include "language/expression_operators.h"
#include "language/typed_expression.h"

namespace qv {

namespace {

// Nesting of parentheses and arguments beyond this would only exhaust the machine stack.
constexpr int kMaxNesting = 200;

void DestroyElements(std::vector<ExprNode *> &elements) {
    DestroyCodes(elements.data(), static_cast<uint32_t>(elements.size()));
    elements.clear();
}

int PrecedenceOf(const ExprNode *op) { return op ? op->Precedence() : -1; }

// Appends without letting a failed growth throw through the parse routines, which hold
// their half-made nodes in plain pointers: false once memory is exhausted.
bool Append(std::vector<ExprNode *> &list, ExprNode *node) {
    try {
        list.push_back(node);
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

}  // namespace

bool EndsArgumentList(Token token) {
    return token == Token::EndOfLine || token == Token::Colon || token == Token::Apostrophe ||
           token == Token::Rem || token == Token::RightParen || token == Token::Else;
}

TypeCode ConstantTypeOf(VARTYPE type) {
    switch (type) {
    case VT_UI1: return type_code::Byte;
    case VT_BOOL: return type_code::Boolean;
    case VT_I2: return type_code::Integer;
    case VT_I4: return type_code::Long;
    case VT_R4: return type_code::Single;
    case VT_R8: return type_code::Double;
    case VT_CY: return type_code::Currency;
    case VT_DATE: return type_code::Date;
    case VT_BSTR: return type_code::String;
    default: return type_code::Variant;
    }
}

ExpressionParser::ExpressionParser(Lexer &lexer, ExpressionScope &scope, LexErrorSink &errors)
    : lexer_(lexer), scope_(scope), errors_(errors) {}

void ExpressionParser::Report(ErrorCode code, const wchar_t *extra) {
    Report(static_cast<int>(code), extra);
}

void ExpressionParser::Report(int number, const wchar_t *extra) {
    if (!failed_) errors_.LexError(number, extra, lexer_.Column());
    failed_ = true;
}

ExprNode *ExpressionParser::ParseExpression(bool required) {
    if (depth_ == 0) failed_ = false;
    if (depth_ >= kMaxNesting) {
        Report(ErrorCode::ExpectingExpression);
        return nullptr;
    }
    ++depth_;
    ElementList output;
    bool empty = false;
    bool parsed = ParseOperands(output, &empty);
    ExprNode *expression = nullptr;
    if (parsed && empty && required) Report(ErrorCode::ExpectingExpression);
    else if (parsed && !empty) expression = Finish(output);
    DestroyElements(output);
    --depth_;
    return expression;
}

// A list that could not grow: the node not taken goes, and the parse fails with 10001.
bool ExpressionParser::OutOfMemory(ExprNode *untaken) {
    DestroyCode(untaken);
    Report(ErrorCode::OutOfMemory);
    return false;
}

ExprNode *ExpressionParser::ParseExpressionOfType(TypeCode type) {
    ExprNode *expression = ParseExpression(true);
    if (expression && !IsCompatible(expression->TypeOf(), type)) {
        Report(ErrorCode::TypeMismatch);
        DestroyCode(expression);
        return nullptr;
    }
    return expression;
}

// The precedence loop: unary operators wait on the stack for their operand; a binary
// operator first pops every waiting operator of at least its own precedence, so equal
// precedence associates to the left. At the end (precedence -1) all are popped.
bool ExpressionParser::ParseOperands(ElementList &output, bool *empty) {
    std::vector<ExprNode *> operators;
    bool any = false;
    for (;;) {
        while (OperatorElement *unary = UnaryOperatorFor(lexer_.Current())) {
            if (!Append(operators, unary)) return OutOfMemory(nullptr);
            lexer_.Advance();
            any = true;
        }
        ExprNode *factor = ParseFactor();
        if (!factor) {
            if (failed_) return false;
            if (!any) {
                *empty = true;
                return true;
            }
            Report(ErrorCode::ExpectingFactor);
            return false;
        }
        if (!Append(output, factor)) return OutOfMemory(factor);
        any = true;
        ExprNode *binary = BinaryOperatorFor(lexer_.Current());
        int precedence = PrecedenceOf(binary);
        while (!operators.empty() && operators.back()->Precedence() >= precedence) {
            if (!Append(output, operators.back())) return OutOfMemory(nullptr);
            operators.pop_back();
        }
        if (!binary) return true;
        if (!Append(operators, binary)) return OutOfMemory(nullptr);
        lexer_.Advance();
    }
}

// A single factor keeps its own TypeCode; a longer list is checked, folded and packed.
ExprNode *ExpressionParser::Finish(ElementList &output) {
    TypeCode type = output[0]->TypeOf();
    if (output.size() > 1) {
        TypeCheck check = CheckElements(output.data(), static_cast<uint32_t>(output.size()));
        if (!check.ok) {
            Report(check.outOfMemory ? ErrorCode::OutOfMemory
                                     : ErrorCode::OperandOperatorTypeMismatch);
            return nullptr;
        }
        type = check.type;
        FoldConstants(output);
        if (failed_) return nullptr;
        if (append_ && depth_ == 1 && SplitAppend(output)) return nullptr;
    }
    if (output.size() == 1) type = output[0]->TypeOf();
    ExprNode *expression = PackTypedExpression(type, output.data(), static_cast<uint32_t>(output.size()));
    output.clear();  // the expression owns the elements now, or destroyed them
    if (!expression) Report(ErrorCode::OutOfMemory);
    return expression;
}

// Factors, tried in order: a parenthesised expression, a literal, a `.` member of the
// innermost With block, then a name.
ExprNode *ExpressionParser::ParseFactor() {
    Token token = lexer_.Current();
    if (token == Token::LeftParen) return ParseParenthesized();
    if (ExprNode *literal = ParseLiteral()) return literal;
    if (failed_) return nullptr;
    if (token == Token::Dot) {
        ExprNode *factor = nullptr;
        Lookup found = scope_.WithMember(*this, &factor);
        if (found == Lookup::Failed) failed_ = true;
        return found == Lookup::Found ? factor : nullptr;
    }
    // Reserved words with a builtin row (CInt, Mid, Error ...) are names of builtins here.
    if (IsNameToken(token) || IsBuiltinToken(token)) return ParseName();
    return nullptr;
}

ExprNode *ExpressionParser::ParseParenthesized() {
    lexer_.Advance();
    ExprNode *inner = ParseExpression(true);
    if (!inner) return nullptr;
    if (lexer_.Current() != Token::RightParen) {
        DestroyCode(inner);
        Report(ErrorCode::Expecting, TokenText(Token::RightParen));
        return nullptr;
    }
    lexer_.Advance();
    ParenthesizedNode *node = ParenthesizedNode::Create(inner);
    if (!node) Report(ErrorCode::OutOfMemory);
    return node;
}

// A literal becomes a constant of its own type; Empty, Null and Error values are
// Variant constants.
ExprNode *ExpressionParser::ParseLiteral() {
    // A literal the lexer could not convert has been reported by it and reads as 0.
    VARIANT value;
    InitVariant(&value);
    if (!lexer_.LiteralValue(&value)) return nullptr;
    ExprNode *constant = ConstantNode::Create(ConstantTypeOf(V_VT(&value)), value);
    ClearOut(&value);
    if (!constant) Report(ErrorCode::OutOfMemory);
    return constant;
}

// A Variant or object value followed by `.`, `!` or `(` continues with member access.
ExprNode *ExpressionParser::ContinueMembers(ExprNode *factor) {
    Token token = lexer_.Current();
    bool continues = pendingBang_ || token == Token::Dot || token == Token::Bang ||
                     token == Token::LeftParen;
    if (continues && CategoryOf(factor->TypeOf()) == VariantCategory())
        return ParseMemberAccess(*this, factor, MemberContext::Value);
    // `!` names a field only of a Variant or object; after an adjacent `!` a reserved
    // word (s!And 1) still reads as a Single type character and an operator.
    bool bang = token == Token::Bang || (pendingBang_ && IsNameToken(token));
    pendingBang_ = false;
    if (bang) {
        DestroyCode(factor);
        Report(ErrorCode::TypeMismatch);
        return nullptr;
    }
    return factor;
}

bool TakeNameSuffix(Lexer &lexer, NameToken &name) {
    bool bang = lexer.Current() == Token::Bang;
    int bangColumn = lexer.Column();
    name.typeCharacter = lexer.TakeTypeCharacter();
    bool pending = bang && name.typeCharacter == VT_R4 && IsWordToken(lexer) &&
                   lexer.Column() == bangColumn + 1;
    if (pending) name.typeCharacter = VT_EMPTY;
    return pending;
}

void ExpressionParser::TakeNameSuffix(NameToken &name) { pendingBang_ = qv::TakeNameSuffix(lexer_, name); }

// A name is, in this order: a variable or named constant, `Dialog`, a procedure or
// builtin, a global object of the host, else an implicit variable.
ExprNode *ExpressionParser::ParseName() {
    wchar_t text[Lexer::kTokenCapacity];
    NameToken name;
    name.token = lexer_.Current();
    name.length = lexer_.TextLength();
    name.column = lexer_.Column();
    memcpy(text, lexer_.Text(), (name.length + 1) * sizeof(wchar_t));
    name.text = text;
    lexer_.Advance();
    TakeNameSuffix(name);
    ExprNode *factor = nullptr;
    Lookup found = scope_.Variable(*this, name, &factor);
    if (found == Lookup::NotFound && name.token == Token::Dialog)
        found = scope_.DialogCall(*this, &factor);
    if (found == Lookup::NotFound) found = scope_.Procedure(*this, name, &factor);
    if (found == Lookup::NotFound) found = scope_.GlobalObject(*this, name, &factor);
    if (found == Lookup::NotFound) found = scope_.ImplicitVariable(*this, name, &factor);
    if (found == Lookup::Found && factor) return ContinueMembers(factor);
    pendingBang_ = false;
    DestroyCode(factor);
    if (!failed_) Report(ErrorCode::ExpectingFactor);
    return nullptr;
}

}  // namespace qv

namespace qv {

namespace {

// The empty expression of an omitted argument: a typed parameter gets the default value
// of its type, a Variant or unknown one the missing value.
TypeCode OmittedType(const CalleeSignature *callee, int index) {
    if (!callee || index < 0 || index >= callee->ParameterCount()) return 0;
    TypeCode type = callee->ParameterType(index);
    return ElementType(type) == type_code::Variant || IsArrayType(type) ? 0 : type;
}

bool IsArrayParameter(const CalleeSignature *callee, int index) {
    return callee && index >= 0 && index < callee->ParameterCount() &&
           IsArrayType(callee->ParameterType(index));
}

}  // namespace

// [name :=] expression, or nothing for an omitted argument.
ExprNode *ExpressionParser::ParseArgument(const CalleeSignature *callee, int index, bool *namedSeen) {
    if (depth_ == 0) failed_ = false;
    wchar_t name[Lexer::kTokenCapacity];
    int nameLength = 0;
    bool named = IsNameToken(lexer_.Current()) && lexer_.MatchAhead(L":=");
    if (named) {
        nameLength = lexer_.TextLength();
        memcpy(name, lexer_.Text(), (nameLength + 1) * sizeof(wchar_t));
        if (callee) index = callee->NamedParameter(name, nameLength);
        if (callee && index < 0) {
            Report(ErrorCode::NoSuchNamedParameter);
            return nullptr;
        }
        lexer_.Advance();
        lexer_.Advance();
        *namedSeen = true;
    } else if (*namedSeen) {
        Report(ErrorCode::ExpectingParameterName);
        return nullptr;
    }
    ExprNode *value = ParseExpression(false);
    if (failed_) return nullptr;
    if (!value && named) {
        Report(ErrorCode::ExpectingExpression);
        return nullptr;
    }
    if (value && IsArrayParameter(callee, index)) {
        TypeCode required = callee->ParameterType(index);
        if (!value->VariableSymbol() || !IsArrayType(value->TypeOf())) {
            Report(ErrorCode::ExpectingArrayVar);
        } else if (!IsCompatible(value->TypeOf(), required)) {
            Report(ErrorCode::VarAlreadyDefinedAsDifferent);
        }
        if (failed_) {
            DestroyCode(value);
            return nullptr;
        }
    }
    if (!value) value = PackExpression(OmittedType(callee, index), nullptr, 0);
    if (value && named) value = NamedArgumentNode::Create(name, nameLength, value);
    if (!value) Report(ErrorCode::OutOfMemory);
    return value;
}

bool ExpressionParser::ParseArgumentList(std::vector<ExprNode *> &arguments) {
    failed_ = false;
    if (EndsArgumentList(lexer_.Current())) return true;
    for (;;) {
        ExprNode *item = ParseExpression(true);
        if (!item) break;
        TypeCode type = item->TypeOf();
        if (!Append(arguments, item)) {
            OutOfMemory(item);
            break;
        }
        if (IsArrayType(type) || IsUserType(type)) {
            Report(ErrorCode::TypeMismatch);
            break;
        }
        if (lexer_.Current() != Token::Comma) return true;
        lexer_.Advance();
    }
    DestroyElements(arguments);
    return false;
}

}  // namespace qv
