// Member access chains: parsing, stepping, invoking and listing.
#include "language/expression_members.h"

#include <string.h>
#include <wctype.h>

#include <string>
#include <vector>

#include "engine/code_pool.h"
#include "core/condition_flags.h"
#include "core/current.h"
#include "core/raise.h"
#include "engine/text_buffer.h"
#include "values/value_stack.h"
#include "language/check_type.h"
#include "language/compiler.h"
#include "language/evaluator.h"
#include "language/expression.h"
#include "language/expression_elements.h"
#include "language/member_binding.h"
#include "language/member_call.h"
#include "values/temporaries.h"
#include "values/value.h"

namespace qv {

namespace {

using Access = MemberAccessNode::Access;

constexpr int kMaxMemberArguments = 32;

wchar_t *CopyName(const wchar_t *text, int length) {
    auto *copy = static_cast<wchar_t *>(Allocate((length + 1) * sizeof(wchar_t)));
    if (!copy) return nullptr;
    memcpy(copy, text, length * sizeof(wchar_t));
    copy[length] = 0;
    return copy;
}

void FreeName(wchar_t *name) {
    if (name) Free(name, (wcslen(name) + 1) * sizeof(wchar_t));
}

void DestroyAccess(Access &step) {
    for (int i = step.count; i-- > 0;) DestroyCode(step.arguments[i]);
    if (step.arguments) Free(step.arguments, step.count * sizeof(ExprNode *));
    FreeName(step.name);
    step = Access{};
}

void DestroyAll(std::vector<Access> &steps) {
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) DestroyAccess(*it);
    steps.clear();
}

// A name that lists after `!` as it is; anything else lists in brackets.
bool IsOrdinaryName(const wchar_t *name) {
    if (!iswalpha(name[0])) return false;
    for (const wchar_t *p = name; *p; ++p)
        if (!iswalnum(*p) && *p != L'_') return false;
    return true;
}

// The arguments of one step: `(` [argument {`,` argument}] `)`, or in a call statement
// bare arguments up to the end of the statement.
bool ParseStepArguments(ExpressionParser &parser, Access *step, bool parenthesized) {
    Lexer &lexer = parser.Tokens();
    std::vector<ExprNode *> arguments;
    uint32_t mask = 0;
    bool named = false;
    if (parenthesized) lexer.Advance();
    bool empty = parenthesized ? lexer.Current() == Token::RightParen : EndsArgumentList(lexer.Current());
    while (!empty) {
        if (arguments.size() == kMaxMemberArguments) {
            parser.Report(ErrorCode::WrongNumberParameters);
            break;
        }
        ExprNode *argument = parser.ParseArgument(nullptr, static_cast<int>(arguments.size()), &named);
        if (!argument) break;
        // Once one argument is named every later one is (or the parse failed).
        if (named) mask |= 1u << arguments.size();
        arguments.push_back(argument);
        if (lexer.Current() != Token::Comma) break;
        lexer.Advance();
    }
    if (!parser.Failed() && parenthesized) {
        if (lexer.Current() == Token::RightParen) lexer.Advance();
        else parser.Report(ErrorCode::Expecting, TokenText(Token::RightParen));
    }
    step->parenthesized = parenthesized;
    step->count = static_cast<int>(arguments.size());
    step->namedMask = mask;
    if (!arguments.empty() && !parser.Failed()) {
        step->arguments = static_cast<ExprNode **>(Allocate(arguments.size() * sizeof(ExprNode *)));
        if (!step->arguments) parser.Report(ErrorCode::OutOfMemory);
    }
    if (parser.Failed()) {
        for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) DestroyCode(*it);
        step->count = 0;
        return false;
    }
    for (size_t i = 0; i < arguments.size(); ++i) step->arguments[i] = arguments[i];
    return true;
}

// After a member name, an adjacent `!` followed at once by a name (o.Fields!Total) starts
// a `!` step; the lexer has taken it as a Single type character by then. True when it did.
bool TakeMemberSuffix(Lexer &lexer) {
    bool bang = lexer.Current() == Token::Bang;
    int bangColumn = lexer.Column();
    VARTYPE typeCharacter = lexer.TakeTypeCharacter();
    return bang && typeCharacter == VT_R4 && IsWordToken(lexer) && lexer.Column() == bangColumn + 1;
}

// One `.` name or `!` name step, with its parenthesised arguments. *bangFollows tells
// that a `!` step follows whose `!` has been consumed already.
bool ParseNamedStep(ExpressionParser &parser, Access *step, bool bang, bool bangTaken, bool *bangFollows) {
    Lexer &lexer = parser.Tokens();
    if (!bangTaken) lexer.Advance();
    if (!IsWordToken(lexer)) {
        parser.Report(bang ? ErrorCode::ExpectingValidFieldIdentifier : ErrorCode::MethodPropertyNotFound);
        return false;
    }
    step->bang = bang;
    step->name = CopyName(lexer.Text(), lexer.TextLength());
    if (!step->name) {
        parser.Report(ErrorCode::OutOfMemory);
        return false;
    }
    lexer.Advance();
    if (bang) return true;
    *bangFollows = TakeMemberSuffix(lexer);
    if (!*bangFollows && lexer.Current() == Token::LeftParen) return ParseStepArguments(parser, step, true);
    return true;
}

bool ContinuesChain(Token token) {
    return token == Token::Dot || token == Token::Bang || token == Token::LeftParen;
}

// The result type of one step on a value of type object: an array result indexed, a
// member of a known class bound, anything else late bound (a Variant, or nothing for a
// call statement).
TypeCode BindStep(ExpressionParser *parser, TypeCode object, const Access &step, BindKind kind) {
    if (IsArrayType(object) && !step.name) return ElementType(object);
    if (!IsObjectType(object) || IsArrayType(object)) return kind == BindKind::Call ? 0 : type_code::Variant;
    BindArgument arguments[kMaxMemberArguments];
    if (step.bang) {
        arguments[0] = {type_code::String, nullptr};
        return BindMember(parser, object, nullptr, kind, arguments, 1);
    }
    for (int i = 0; i < step.count && i < kMaxMemberArguments; ++i) {
        bool named = (step.namedMask & (1u << i)) != 0;
        arguments[i].type = step.arguments[i]->TypeOf();
        arguments[i].name = named ? static_cast<NamedArgumentNode *>(step.arguments[i])->Name() : nullptr;
    }
    return BindMember(parser, object, step.name, kind, arguments, step.count);
}

// Binds the steps in order; in a statement the last one is a call, or, when `=` follows,
// left to the assignment. Answers the type of the object the last step applies to.
TypeCode BindSteps(ExpressionParser &parser, TypeCode object, std::vector<Access> &steps, MemberContext context,
                   bool deferLast) {
    TypeCode type = object;
    for (size_t i = 0; i < steps.size() && !parser.Failed(); ++i) {
        bool last = i + 1 == steps.size();
        if (last && deferLast) return type;
        BindKind kind = last && context == MemberContext::Call ? BindKind::Call : BindKind::Value;
        type = BindStep(&parser, type, steps[i], kind);
        steps[i].type = type;
    }
    return type;
}

}  // namespace

namespace {

// The chain after object; a first member already named (a global name that is a member
// of an extension object) starts it, taking its parenthesised arguments.
ExprNode *ParseChain(ExpressionParser &parser, ExprNode *object, const wchar_t *member, int length,
                     MemberContext context) {
    Lexer &lexer = parser.Tokens();
    std::vector<Access> steps;
    if (member) {
        Access first{};
        first.name = CopyName(member, length);
        if (!first.name) parser.Report(ErrorCode::OutOfMemory);
        else if (lexer.Current() == Token::LeftParen) ParseStepArguments(parser, &first, true);
        steps.push_back(first);
    }
    bool bangTaken = parser.TakePendingBang();
    while (!parser.Failed() && (bangTaken || ContinuesChain(lexer.Current()))) {
        Access step{};
        Token token = lexer.Current();
        bool bang = bangTaken || token == Token::Bang;
        if (bang && steps.empty() && CategoryOf(object->TypeOf()) != VariantCategory()) {
            parser.Report(ErrorCode::TypeMismatch);
            break;
        }
        bool bangFollows = false;
        bool ok = token == Token::LeftParen && !bangTaken
                      ? ParseStepArguments(parser, &step, true)
                      : ParseNamedStep(parser, &step, bang, bangTaken, &bangFollows);
        bangTaken = bangFollows;
        steps.push_back(step);
        if (!ok) break;
    }
    bool bare = context == MemberContext::Call && !parser.Failed() && !steps.empty() &&
                !steps.back().parenthesized && !EndsArgumentList(lexer.Current()) &&
                lexer.Current() != Token::Equal;
    if (bare && (!steps.back().name || steps.back().bang)) parser.Report(ErrorCode::DefaultPropertyUsageInvalid);
    else if (bare) ParseStepArguments(parser, &steps.back(), false);
    bool deferLast = context == MemberContext::Call && lexer.Current() == Token::Equal;
    // A `!` step yields a value; as a whole statement of its own it has nothing to call.
    if (context == MemberContext::Call && !deferLast && !parser.Failed() && !steps.empty() &&
        steps.back().bang)
        parser.Report(ErrorCode::TypeMismatch);
    TypeCode lastObject = 0;
    if (!parser.Failed() && !steps.empty())
        lastObject = BindSteps(parser, object->TypeOf(), steps, context, deferLast);
    if (parser.Failed() || steps.empty()) {
        DestroyAll(steps);
        DestroyCode(object);
        return nullptr;
    }
    MemberAccessNode *chain = MemberAccessNode::Create(object, steps.data(), static_cast<int>(steps.size()), context);
    if (!chain) parser.Report(ErrorCode::OutOfMemory);
    else if (deferLast) chain->DeferLastStep(lastObject);
    return chain;
}

}  // namespace

ExprNode *ParseMemberAccess(ExpressionParser &parser, ExprNode *object, MemberContext context) {
    return ParseChain(parser, object, nullptr, 0, context);
}

ExprNode *ParseMemberAccessFrom(ExpressionParser &parser, ExprNode *object, const wchar_t *member,
                                int length, MemberContext context) {
    return ParseChain(parser, object, member, length, context);
}

MemberAccessNode *MemberAccessNode::Create(ExprNode *object, const Access *steps, int count,
                                           MemberContext context) {
    auto *copy = static_cast<Access *>(Allocate(count * sizeof(Access)));
    MemberAccessNode *node = copy ? new MemberAccessNode(object, copy, count, context) : nullptr;
    if (node) {
        for (int i = 0; i < count; ++i) copy[i] = steps[i];
        return node;
    }
    if (copy) Free(copy, count * sizeof(Access));
    std::vector<Access> owned(steps, steps + count);
    DestroyAll(owned);
    DestroyCode(object);
    return nullptr;
}

MemberAccessNode::~MemberAccessNode() {
    for (int i = count_; i-- > 0;) DestroyAccess(steps_[i]);
    DestroyCode(object_);
}

void MemberAccessNode::Destroy() {
    Access *steps = steps_;
    int count = count_;
    delete this;
    Free(steps, count * sizeof(Access));
}

TypeCode MemberAccessNode::TypeOf() const {
    return context_ == MemberContext::Call ? 0 : steps_[count_ - 1].type;
}

int MemberAccessNode::PositionCount() const {
    int positions = 1;
    for (int i = 0; i < count_; ++i) positions += steps_[i].count + 1;
    return positions;
}

// The progress state is the next position: the object, then for every step its
// arguments and the invocation, so an argument that suspends resumes the chain after it.
bool MemberAccessNode::Step(Progress &progress) {
    int positions = PositionCount();
    while (progress.state >= 0 && progress.state < positions) {
        int position = progress.state++;
        if (position == 0) {
            if (!object_->Execute()) return false;
            continue;
        }
        --position;
        for (int i = 0; i < count_; ++i) {
            if (position < steps_[i].count) {
                if (!steps_[i].arguments[position]->Execute()) return false;
                break;
            }
            if (position == steps_[i].count) {
                if (!Invoke(steps_[i], i == count_ - 1)) return false;
                break;
            }
            position -= steps_[i].count + 1;
        }
    }
    return StepFinished();
}

// Replaces the object and the step's arguments on the ValueStack by the result. A
// default-member call on an array (in a Variant) indexes it instead.
bool MemberAccessNode::Invoke(const Access &step, bool last) const {
    ValueStack &stack = *current::valueStack;
    int count = step.count;
    if (step.bang) {
        if (!PushString(SysAllocString(step.name))) return false;
        count = 1;
    }
    Value *target = stack.Top(static_cast<uint32_t>(count) + 1);
    if (target->IsArray() && !(last && putMode_)) {
        // An array (a property's result) takes only indexes.
        if (!step.name && !step.namedMask) {
            target->Index(count, kIndexRead);
            return StepFinished();
        }
        stack.Pop(static_cast<uint32_t>(count) + 1);
        RaiseError(ErrorCode::ArrayIndexOutRange);
        PushDefault(type_code::Variant);
        return false;
    }
    MemberCall call;
    for (int i = 0; i < step.count; ++i) {
        if (!(step.namedMask & (1u << i))) continue;
        const wchar_t *name = static_cast<NamedArgumentNode *>(step.arguments[i])->Name();
        call.AddName(name, static_cast<int>(wcslen(name)));
    }
    const wchar_t *member = step.name && !step.bang ? step.name : nullptr;
    if (last && putMode_) return call.PutOnStack(count, member, putMode_ == 3) && !ConditionPending();
    WORD flags = last && context_ == MemberContext::Call ? DISPATCH_METHOD
                                                         : DISPATCH_METHOD | DISPATCH_PROPERTYGET;
    return call.CallOnStack(count, member, flags) && !ConditionPending();
}

namespace {

// The value first, then the target chain, which consumes the value with its put.
class MemberAssignment final : public CodeObject {
public:
    MemberAssignment(ExprNode *target, ExprNode *value, int mode)
        : target_(target), value_(value), mode_(mode) {}
    ~MemberAssignment() override {
        DestroyCode(value_);
        DestroyCode(target_);
    }
    bool Step(Progress &progress) override {
        if (progress.state == 0) {
            progress.state = 1;
            if (!value_->Execute()) return false;
        }
        if (progress.state == 1) {
            progress.state = 2;
            if (!target_->Execute()) return false;
        }
        return StepFinished();
    }
    void List(TextBuffer &out) const override {
        if (mode_ == 3) out.Append(L"Set ");
        target_->List(out);
        out.Append(L" = ");
        value_->List(out);
    }

private:
    ExprNode *target_;
    ExprNode *value_;
    int mode_;
};

}  // namespace

CodeObject *MemberAccessNode::MakeAssignment(int mode, ExprNode *value) {
    putMode_ = mode == 3 ? 3 : 2;
    // The put is bound now that its kind is known; the value must suit what it assigns.
    if (deferred_) {
        Access &last = steps_[count_ - 1];
        last.type = BindStep(nullptr, deferredObject_, last, putMode_ == 3 ? BindKind::PutRef : BindKind::Put);
        if (last.type && !IsCompatible(value->TypeOf(), last.type)) CurrentCompiler().Error(ErrorCode::TypeMismatch);
    }
    CodeObject *assignment = new MemberAssignment(this, value, mode);
    if (!assignment) {
        DestroyCode(value);
        DestroyCode(this);
    }
    return assignment;
}

void MemberAccessNode::List(TextBuffer &out) const {
    object_->List(out);
    for (int i = 0; i < count_; ++i) {
        const Access &step = steps_[i];
        if (step.bang) {
            bool ordinary = IsOrdinaryName(step.name);
            out.Append(ordinary ? L"!" : L"![");
            out.Append(step.name);
            if (!ordinary) out.Append(L']');
            continue;
        }
        if (step.name) {
            out.Append(L'.');
            out.Append(step.name);
        }
        if (!step.parenthesized && step.count == 0) continue;
        out.Append(step.parenthesized ? L"(" : L" ");
        for (int a = 0; a < step.count; ++a) {
            if (a) out.Append(L", ");
            step.arguments[a]->List(out);
        }
        if (step.parenthesized) out.Append(L')');
    }
}

}  // namespace qv
