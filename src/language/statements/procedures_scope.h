// The names an expression inside a procedure body sees, and the variable elements that
// reach a variable's storage: locals and parameters through their newest activation,
// module variables through their storage, array variables with their indexes.
#pragma once

#include "engine/expr_node.h"
#include "language/expression_members.h"
#include "language/expression_scope.h"

namespace qv {

class ExpressionParser;
struct VariableSymbol;

// A simple variable reference: pushes the storage of the variable's current activation
// (never a copy), so a variable passes by reference.
class VariableNode final : public ExprNode {
public:
    static VariableNode *Create(qv::VariableSymbol *symbol);
    bool Execute() override;
    bool Step(Progress &progress) override;
    void List(TextBuffer &out) const override;
    TypeCode TypeOf() const override;
    qv::VariableSymbol *VariableSymbol() const override { return symbol_; }
    int ElementClass() const override { return kOperandElement; }

private:
    explicit VariableNode(qv::VariableSymbol *symbol) : symbol_(symbol) {}
    qv::VariableSymbol *symbol_;
};

// The storage of a variable's current activation; module variables get theirs on first
// use. Null (an error raised) when none can be had.
Value *VariableStorage(VariableSymbol *symbol);

// Pushes a variable's storage so that the value on the ValueStack is that storage (or a
// reference to it), never a copy: a value the Arena owns is pushed as a new reference.
// False when out of memory.
bool PushStorage(Value *storage);

// The scope of the procedure being compiled.
ExpressionScope &BodyScope();

// Parses an assignment target or call at a name: the variable with its indexes, or
// null with nothing consumed when the name is not a variable.
ExprNode *ParseVariableTarget(ExpressionParser &parser, const NameToken &name);

// A name that stands for an extension the host added, parsed with its member chain for
// the context (Call: the start of a statement). The extensions answer in the order they
// were added: a qualified one for its own name (the object itself, which a statement
// must follow with a member), an unqualified one for a name that begins with its name
// and continues with a member its object knows. NotFound consumes nothing.
Lookup ParseExtensionName(ExpressionParser &parser, const NameToken &name, MemberContext context,
                          ExprNode **factor);
// `.` member of the innermost With block with its chain; the lexer stands on the `.`.
Lookup ParseWithMember(ExpressionParser &parser, MemberContext context, ExprNode **factor);

// The name token at the current position, with its type character taken; its text is
// copied into the buffer, since the lexer's token text changes as it advances.
struct NameBuffer {
    wchar_t text[256];
};
NameToken TakeName(ExpressionParser &parser, NameBuffer &buffer);

}  // namespace qv
