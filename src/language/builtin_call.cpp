// Builtin calls: argument binding by the signature text, the call element, the
// instruction statement and the folding of pure calls with constant arguments.
#include "language/builtin_call.h"

#include <string.h>

#include "core/call_out.h"
#include "engine/call.h"
#include "core/condition_flags.h"
#include "engine/constant_node.h"
#include "core/current.h"
#include "engine/text_buffer.h"
#include "core/engine_context.h"
#include "language/compiler.h"
#include "language/evaluator_capture.h"
#include "language/expression.h"
#include "language/keyword_registry.h"
#include "values/temporaries.h"
#include "values/value.h"
#include "values/variant_conversion.h"

namespace qv {

namespace {

ExprNode **CopySlots(ExprNode *const *slots, int count) {
    if (count == 0) return nullptr;
    auto copy = static_cast<ExprNode **>(CodeObject::operator new(sizeof(ExprNode *) * count));
    if (copy) memcpy(copy, slots, sizeof(ExprNode *) * count);
    return copy;
}

void DestroySlots(ExprNode *const *slots, int count) {
    for (int i = count; i-- > 0;) DestroyCode(slots[i]);
}

// Whether an argument of type offered suits the position's character.
bool Suits(char kind, TypeCode offered) {
    if (!offered) return false;
    return IsCompatible(offered, ArgumentKindType(kind));
}

}  // namespace

// ---- The call element. ----

BuiltinCallNode *BuiltinCallNode::Create(const BuiltinDescriptor *row, TypeCode resultType,
                                         bool dollar, ExprNode *const *slots) {
    int count = row->ArgumentCount();
    ExprNode **copy = CopySlots(slots, count);
    if (count && !copy) {
        DestroySlots(slots, count);
        return nullptr;
    }
    auto node = new BuiltinCallNode(row, resultType, dollar, copy, count);
    if (!node) {
        DestroySlots(copy, count);
        if (copy) CodeObject::operator delete(copy, sizeof(ExprNode *) * count);
    }
    return node;
}

BuiltinCallNode::~BuiltinCallNode() {
    DestroySlots(slots_, count_);
    if (slots_) CodeObject::operator delete(slots_, sizeof(ExprNode *) * count_);
}

void BuiltinCallNode::Destroy() { delete this; }

// "S" positions keep strings and Variants as they are, a "/" position keeps Null (Abs,
// Int and Fix answer Null for it), and a user-defined type reaches a "?" position
// unchanged (TypeName and Len name or measure it; other routines refuse it when they
// read it).
void AdaptBuiltinArgument(char kind) {
    if (kind == 'S') return;
    Value *top = StackTop();
    if (kind == '?' && top && (top->KindFlags() & kKindUserType)) return;
    if (kind == '/' && top && top->IsNull()) return;
    AdaptTop(ArgumentKindType(kind));
}

// State: 0 start (push the result slot); 1 + 2i evaluate argument i; 2 + 2i adapt it;
// 1 + 2n run the routine.
bool BuiltinCallNode::Step(Progress &progress) {
    int32_t runState = 1 + 2 * count_;
    // Resumed after a condition the routine left pending (a yield, a pending start):
    // the routine has run and must not run again.
    if (progress.state > runState) return true;
    if (progress.state == kStateStart) {
        if (result_ && !PushDefault(result_)) return false;
        progress.state = 1;
    }
    while (progress.state < runState) {
        int index = (progress.state - 1) / 2;
        bool evaluate = (progress.state - 1) % 2 == 0;
        ++progress.state;
        if (evaluate) {
            if (!slots_[index]) {
                if (!PushMissing()) return false;
                ++progress.state;   // the missing value is not adapted
                continue;
            }
            if (!slots_[index]->Execute()) return false;
            continue;
        }
        AdaptBuiltinArgument(row_->arguments[index]);
        if (ErrorPending()) return false;
    }
    Value *arguments[kMaxBuiltinArguments] = {};
    for (int i = 0; i < count_; ++i) {
        Value *v = StackTop(count_ - i);
        arguments[i] = v && !v->IsMissing() ? v : nullptr;
    }
    CallBuiltin(*row_, arguments, result_ ? StackTop(count_ + 1) : nullptr);
    StackPop(count_);
    progress.state = runState + 1;
    return StepFinished();
}

void BuiltinCallNode::ListArguments(TextBuffer &out, bool parentheses) const {
    int last = count_;
    while (last > 0 && !slots_[last - 1]) --last;
    // A call without arguments lists as its name alone (Rnd, Rnd() and Error read alike).
    if (!last) return;
    if (parentheses) out.Append(L'(');
    else if (last) out.Append(L' ');
    for (int i = 0; i < last; ++i) {
        if (i) out.Append(L", ");
        if (slots_[i]) slots_[i]->List(out);
    }
    if (parentheses) out.Append(L')');
}

void BuiltinCallNode::List(TextBuffer &out) const {
    out.Append(TokenText(row_->token));
    if (dollar_) out.Append(L'$');
    ListArguments(out, true);
}

// ---- The instruction statement. ----

BuiltinInstruction *BuiltinInstruction::Create(BuiltinCallNode *call) {
    auto statement = new BuiltinInstruction(call);
    if (!statement) DestroyCode(call);
    return statement;
}

BuiltinInstruction::~BuiltinInstruction() { DestroyCode(call_); }

void BuiltinInstruction::Destroy() { delete this; }

// The call element pushes nothing for an instruction, so the stack is as before once
// it completes; a function row called as a statement leaves its result, popped here.
bool BuiltinInstruction::Step(Progress &progress) {
    if (progress.state == kStateStart) {
        progress.state = 1;
        if (!call_->Execute()) return false;
    }
    if (call_->TypeOf()) StackPop();
    return StepFinished();
}

void BuiltinInstruction::List(TextBuffer &out) const {
    out.Append(TokenText(call_->Row()->token));
    call_->ListArguments(out, false);
}

// ---- Compiling a call. ----

TypeCode BuiltinResultType(const BuiltinDescriptor &row, VARTYPE typeCharacter) {
    if (typeCharacter == VT_EMPTY) return row.result;
    if (typeCharacter == VT_BSTR && (row.result == type_code::Variant || row.result == type_code::String))
        return type_code::String;
    TypeCode written = TypeCodeFromVarType(typeCharacter);
    return written == row.result ? row.result : 0;
}

int BuiltinArgumentPosition(const BuiltinDescriptor &row, int position, TypeCode offered,
                            ErrorCode *refused) {
    int count = row.ArgumentCount();
    if (position >= count) {
        *refused = ErrorCode::WrongNumberParameters;
        return -1;
    }
    while (position < count - 1 && !Suits(row.arguments[position], offered) &&
           row.Optional(position))
        ++position;
    char kind = row.arguments[position];
    bool arrayPosition = IsArrayType(ArgumentKindType(kind));
    if ((position < count - 1 || arrayPosition) && !Suits(kind, offered)) {
        *refused = arrayPosition ? ErrorCode::ExpectingArrayVar
                                 : ErrorCode::ExpressionDoesNotMatchParameter;
        return -1;
    }
    return position;
}

// The host's set lives with the context; the compiler's own set serves a compiler
// without one (and tests that block words for a compile).
bool BuiltinBlocked(Token token) {
    EngineContext *context = CurrentContext();
    if (context && context->blockedKeywords && context->blockedKeywords->IsBlocked(token)) return true;
    return current::compiler && current::compiler->Blocked().IsBlocked(token);
}

namespace {

// Binds arguments up to the end of the list (`)` with parentheses, the end of the
// statement without) into slots. False after a reported error.
bool BindArguments(ExpressionParser &parser, const BuiltinDescriptor &row, ExprNode **slots) {
    Lexer &lexer = parser.Tokens();
    int count = row.ArgumentCount();
    int position = 0;
    bool any = false;
    while (!EndsArgumentList(lexer.Current())) {
        if (lexer.Current() == Token::Comma) {
            // An empty argument: only an optional position may stay empty.
            if (position >= count || !row.Optional(position)) {
                parser.Report(ErrorCode::ExpressionDoesNotMatchParameter);
                return false;
            }
            ++position;
            lexer.Advance();
            continue;
        }
        if (position >= count) {
            parser.Report(ErrorCode::WrongNumberParameters);
            return false;
        }
        ExprNode *argument = parser.ParseExpression(true);
        if (!argument) return false;
        ErrorCode refused = ErrorCode::ExpressionDoesNotMatchParameter;
        position = BuiltinArgumentPosition(row, position, argument->TypeOf(), &refused);
        if (position < 0) {
            DestroyCode(argument);
            parser.Report(refused);
            return false;
        }
        slots[position++] = argument;
        any = true;
        if (!lexer.Accept(Token::Comma)) break;
        if (EndsArgumentList(lexer.Current())) {
            parser.Report(ErrorCode::ExpectingExpression);
            return false;
        }
    }
    (void)any;
    for (int i = 0; i < count; ++i)
        if (!slots[i] && !row.Optional(i)) {
            parser.Report(ErrorCode::ExpressionDoesNotMatchParameter);
            return false;
        }
    return true;
}

BuiltinCallNode *ParseCall(ExpressionParser &parser, const BuiltinDescriptor &row,
                           TypeCode result, bool dollar, bool parentheses) {
    Lexer &lexer = parser.Tokens();
    ExprNode *slots[kMaxBuiltinArguments] = {};
    int count = row.ArgumentCount();
    bool open = parentheses && lexer.Accept(Token::LeftParen);
    if ((open || !parentheses) && !BindArguments(parser, row, slots)) {
        DestroySlots(slots, count);
        return nullptr;
    }
    if (!open) {
        for (int i = 0; i < count; ++i)
            if (!row.Optional(i) && !slots[i]) {
                parser.Report(ErrorCode::ExpressionDoesNotMatchParameter);
                return nullptr;
            }
    } else if (!lexer.Accept(Token::RightParen)) {
        DestroySlots(slots, count);
        parser.Report(ErrorCode::Expecting, L")");
        return nullptr;
    }
    BuiltinCallNode *call = BuiltinCallNode::Create(&row, result, dollar, slots);
    if (!call) parser.Report(ErrorCode::OutOfMemory);
    return call;
}

bool AllConstant(const BuiltinCallNode &call, int count) {
    for (int i = 0; i < count; ++i)
        if (call.Slot(i) && !call.Slot(i)->ConstantValue()) return false;
    return true;
}

}  // namespace

ExprNode *FoldBuiltinCall(ExpressionParser &parser, BuiltinCallNode *call) {
    const BuiltinDescriptor &row = *call->Row();
    if (!row.Pure() || !call->TypeOf() || !AllConstant(*call, row.ArgumentCount())) return call;
    int depth = StackDepth();
    VARIANT value;
    InitVariant(&value);
    int number = 0;
    bool folded = false;
    // The routine's error belongs to the line being compiled: the capture keeps it for
    // the report below.
    {
        CompileTimeErrors errors;
        folded = call->Execute() && StackDepth() == depth + 1;
        if (folded) StackTop()->GetVariant(&value);
        number = errors.Take();
        // A fold never suspends: nothing of it may stay behind.
        while (StackDepth() > depth) StackPop();
    }
    if (number) {
        ClearOut(&value);
        DestroyCode(call);
        parser.Report(number);
        return nullptr;
    }
    // A call that could not run here (no value stack to run on) stays a call.
    if (!folded) return call;
    TypeCode type = call->TypeOf();
    ExprNode *constant = ConstantNode::Create(type, value);
    ClearOut(&value);
    if (!constant) return call;
    DestroyCode(call);
    return constant;
}

ExprNode *ParseBuiltinFunction(ExpressionParser &parser, const BuiltinDescriptor &row,
                               VARTYPE typeCharacter) {
    if (!row.result) {
        parser.Report(ErrorCode::SubsCannotUsedInExpressions);
        return nullptr;
    }
    TypeCode result = BuiltinResultType(row, typeCharacter);
    if (!result) {
        parser.Report(ErrorCode::FunctionDefinedWithDifferentValue);
        return nullptr;
    }
    bool dollar = typeCharacter == VT_BSTR;
    BuiltinCallNode *call = ParseCall(parser, row, result, dollar, true);
    return call ? FoldBuiltinCall(parser, call) : nullptr;
}

bool IsBuiltinToken(Token token) {
    const KeywordRegistry *registry = Registry();
    return registry && registry->BuiltinForValue(static_cast<int>(token)) != nullptr;
}

namespace {

// A builtin the host has disabled reports 10540 where it is written.
bool Blocked(ExpressionParser &parser, Token token) {
    if (!BuiltinBlocked(token)) return false;
    parser.Report(ErrorCode::ThisLanguageFeatureHasBeen);
    return true;
}

}  // namespace

Lookup ParseBuiltinFactor(ExpressionParser &parser, const NameToken &name, ExprNode **factor) {
    const KeywordRegistry *registry = Registry();
    const BuiltinDescriptor *row =
        registry ? registry->BuiltinForValue(static_cast<int>(name.token)) : nullptr;
    if (!row) return Lookup::NotFound;
    if (Blocked(parser, name.token)) return Lookup::Failed;
    *factor = ParseBuiltinFunction(parser, *row, name.typeCharacter);
    return *factor ? Lookup::Found : Lookup::Failed;
}

Statement *ParseBuiltinStatement(ExpressionParser &parser, Token token, bool *found, BuiltinRows rows) {
    const KeywordRegistry *registry = Registry();
    const BuiltinDescriptor *row = !registry                     ? nullptr
                                   : rows == BuiltinRows::Instruction ? registry->BuiltinInstruction(static_cast<int>(token))
                                                                      : registry->BuiltinForStatement(static_cast<int>(token));
    *found = row != nullptr;
    if (!row || Blocked(parser, token)) return nullptr;
    return ParseBuiltinInstruction(parser, *row);
}

Statement *ParseBuiltinInstruction(ExpressionParser &parser, const BuiltinDescriptor &row) {
    BuiltinCallNode *call = ParseCall(parser, row, row.result, false, false);
    if (!call) return nullptr;
    BuiltinInstruction *statement = BuiltinInstruction::Create(call);
    if (!statement) parser.Report(ErrorCode::OutOfMemory);
    return statement;
}

}  // namespace qv
