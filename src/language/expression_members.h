// Member access in compiled expressions: late-bound calls on an object-valued element,
// object.member(arguments)!name(arguments)..., compiled to one element that invokes
// each step through IDispatch at run time.
#pragma once

#include "engine/expr_node.h"

namespace qv {

class ExpressionParser;

// What the chain's last step is used for: a value (property get or a method returning
// one), or a call statement (a method call without value).
enum class MemberContext { Value, Call };

class MemberAccessNode final : public ExprNode {
public:
    struct Access {
        wchar_t *name;          // null for the default member called with arguments
        bool bang;              // `!` name: the default member with the name as argument
        bool parenthesized;     // the arguments were written in parentheses
        int count;
        ExprNode **arguments;   // NamedArgumentNode for the named ones
        uint32_t namedMask;     // bit i: argument i is named
        TypeCode type;          // the step's result type, bound at compile time
    };

    // Takes ownership of object and of the steps' names and arguments (the step array is
    // copied). Null when memory is exhausted; everything given is then destroyed.
    static MemberAccessNode *Create(ExprNode *object, const Access *steps, int count,
                                    MemberContext context);

    void Destroy() override;
    bool Step(Progress &progress) override;
    void List(TextBuffer &out) const override;
    // object.member = value: the value runs first, then the chain, whose last step puts
    // the value (Let) or the reference (Set, mode 3). Takes this element and value.
    CodeObject *MakeAssignment(int mode, ExprNode *value) override;
    // The last step's bound result type (a Variant when its class is not known); a call
    // statement yields nothing.
    TypeCode TypeOf() const override;
    // A chain followed by `=` in a statement leaves its last step to the assignment,
    // which binds it as a put on an object of this type.
    void DeferLastStep(TypeCode objectType) {
        deferred_ = true;
        deferredObject_ = objectType;
    }
    int ElementClass() const override { return kOperandElement; }

protected:
    MemberAccessNode(ExprNode *object, Access *steps, int count, MemberContext context)
        : object_(object), steps_(steps), count_(count), context_(context) {}
    ~MemberAccessNode() override;

private:
    int PositionCount() const;
    bool Invoke(const Access &step, bool last) const;

    ExprNode *object_;
    Access *steps_;
    int count_;
    MemberContext context_;
    int putMode_ = 0;   // the assignment mode once this chain is an assignment's target
    bool deferred_ = false;
    TypeCode deferredObject_ = 0;
};

// Parses `.` name [`(` arguments `)`], `!` name and `(` arguments `)` steps after
// object while they follow (in the Call context the last name may take arguments
// without parentheses). Answers the chain element (taking object), or null after
// reporting (object is destroyed): 10550 for `.` without a name, 10528 for `!` without
// one, 10080 for `!` on a value that is neither Variant nor object, 10511 for bare
// arguments without a member name.
ExprNode *ParseMemberAccess(ExpressionParser &parser, ExprNode *object, MemberContext context);
// The same chain with a first member already taken (its name given, the lexer after it):
// a global name that stands for a member of an extension object.
ExprNode *ParseMemberAccessFrom(ExpressionParser &parser, ExprNode *object, const wchar_t *member,
                                int length, MemberContext context);

}  // namespace qv
