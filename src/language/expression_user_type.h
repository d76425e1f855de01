// Element access on values of user-defined types in compiled expressions: the chain
// variable.element(indexes).element ..., compiled to one sequence element whose steps
// each replace the reference on top of the ValueStack by a reference to an element.
#pragma once

#include "engine/expr_node.h"
#include "values/user_type.h"

namespace qv {

class ExpressionParser;

class UserTypeElementNode final : public ExprNode {
public:
    struct Access {
        const UserTypeElement *element;
        ExprNode **indexes;   // dimensionCount index expressions, or null
    };

    // Takes ownership of base and of the steps' index expressions (the step array is
    // copied). Null when memory is exhausted; everything given is then destroyed.
    static UserTypeElementNode *Create(ExprNode *base, const Access *steps, int count);

    void Destroy() override;
    bool Step(Progress &progress) override;
    void List(TextBuffer &out) const override;
    // The last element's type, without its dimensions.
    TypeCode TypeOf() const override;
    int ElementClass() const override { return kOperandElement; }

protected:
    UserTypeElementNode(ExprNode *base, Access *steps, int count)
        : base_(base), steps_(steps), count_(count) {}
    ~UserTypeElementNode() override;

private:
    int PositionCount() const;
    bool Reach(const Access &step) const;

    ExprNode *base_;
    Access *steps_;
    int count_;
};

// Parses `.` element [`(` indexes `)`] ... after base, a reference of the user-defined
// type layout, while the element reached is again of a user-defined type and `.`
// follows. Answers the chain element (taking base), or null after reporting (base is
// destroyed): 10579 for a name that is no element, 10580 for a type character that
// does not match, 10586 for a missing `(`, `,` or `)` of an element's indexes.
ExprNode *ParseUserTypeElements(ExpressionParser &parser, ExprNode *base,
                                const UserTypeLayout *layout);

}  // namespace qv
