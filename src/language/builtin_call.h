// Calls of builtins in compiled code: binding the written arguments to the row's
// signature positions, the call element that runs the routine, constant folding of
// pure calls, and the statement form of builtin instructions.
//
// Arguments are matched to positions from left to right: an argument whose TypeCode
// suits the position (or that reaches the last position) is bound there; one that does
// not suit an optional position is offered to the next, so optional arguments are
// matched by their types; otherwise 10500 "Expression does not match parameter type.".
// The call element keeps one argument slot per position (null for a skipped one) and
// lists an empty argument for each skipped position.
#pragma once

#include <stdint.h>

#include "language/builtin.h"
#include "core/error_codes_enum.h"
#include "engine/expr_node.h"
#include "language/expression_scope.h"
#include "engine/line_array.h"

namespace qv {

class ExpressionParser;

class BuiltinCallNode : public ExprNode {
public:
    // Takes ownership of the slots (copied; ArgumentCount of the row entries, null for a
    // skipped position). resultType is the row's result, or String for a Variant
    // function written with `$`. Null when memory is exhausted (slots destroyed).
    static BuiltinCallNode *Create(const BuiltinDescriptor *row, TypeCode resultType,
                                   bool dollar, ExprNode *const *slots);

    void Destroy() override;
    bool Step(Progress &progress) override;
    void List(TextBuffer &out) const override;
    int Keyword() const override { return static_cast<int>(row_->token); }
    TypeCode TypeOf() const override { return result_; }
    int ElementClass() const override { return kOperandElement; }

    const BuiltinDescriptor *Row() const { return row_; }
    ExprNode *Slot(int i) const { return i >= 0 && i < count_ ? slots_[i] : nullptr; }
    // Lists the arguments with parentheses (functions) or after one blank (instructions).
    void ListArguments(TextBuffer &out, bool parentheses) const;

private:
    BuiltinCallNode(const BuiltinDescriptor *row, TypeCode result, bool dollar, ExprNode **slots,
                    int count)
        : row_(row), slots_(slots), count_(count), result_(result), dollar_(dollar) {}
    ~BuiltinCallNode() override;

    const BuiltinDescriptor *row_;
    ExprNode **slots_;
    int count_;
    TypeCode result_;
    bool dollar_;
};

// A builtin instruction as a statement: runs its call element and leaves the ValueStack
// as it found it.
class BuiltinInstruction : public Statement {
public:
    static BuiltinInstruction *Create(BuiltinCallNode *call);
    void Destroy() override;
    bool Step(Progress &progress) override;
    void List(TextBuffer &out) const override;
    int Keyword() const override { return call_->Keyword(); }

private:
    explicit BuiltinInstruction(BuiltinCallNode *call) : call_(call) {}
    ~BuiltinInstruction() override;
    BuiltinCallNode *call_;
};

// The result type of a builtin function written with a type character (VT_EMPTY for
// none): a Variant function written with `$` yields a String; any other character must
// equal the row's result (0 answered: the caller reports 10523).
TypeCode BuiltinResultType(const BuiltinDescriptor &row, VARTYPE typeCharacter);

// Parses the arguments of a builtin function (the lexer stands after the name and its
// type character: `(` arguments `)` or none) and answers its element: the folded
// ConstantNode when the row is pure and every argument constant, else the call element.
// Null after a reported error. A `$` type character is taken from typeCharacter.
ExprNode *ParseBuiltinFunction(ExpressionParser &parser, const BuiltinDescriptor &row,
                               VARTYPE typeCharacter);

// Parses the arguments of a builtin instruction (after its keyword, without
// parentheses, to the end of the statement) and answers its statement; null after an
// error.
Statement *ParseBuiltinInstruction(ExpressionParser &parser, const BuiltinDescriptor &row);

// Whether a token has a builtin row in the registry (reserved words such as CInt, Mid
// or Error start a factor only through this).
bool IsBuiltinToken(Token token);

// The factor of a builtin named by name (the function row first, then the instruction
// row, which reports 10581); the lexer stands after the name and its type character.
// NotFound when the token has no row (nothing consumed).
Lookup ParseBuiltinFactor(ExpressionParser &parser, const NameToken &name, ExprNode **factor);

// A statement made of a builtin: its instruction row, or with BuiltinRows::Either (Call)
// the function row when it has none, whose result is dropped; the lexer stands after the
// name and its type character. Null after an error, and with *found false when the token
// has no row of those kinds.
enum class BuiltinRows { Instruction, Either };
Statement *ParseBuiltinStatement(ExpressionParser &parser, Token token, bool *found,
                                 BuiltinRows rows = BuiltinRows::Instruction);

// The binding rules both the compiler and the direct evaluator apply to an argument of
// TypeCode offered written after the arguments bound up to position: the position it
// takes (optional positions it does not suit are passed over), or -1 with refused set
// (10019 beyond the last position, 10542 for an array position, else 10500).
int BuiltinArgumentPosition(const BuiltinDescriptor &row, int position, TypeCode offered,
                            ErrorCode *refused);

// Adapts the argument on top of the ValueStack to its position's signature character.
void AdaptBuiltinArgument(char kind);

// Whether the builtin's token is disabled: in the host's blocked keywords of the
// current context, or in the current compiler's own set.
bool BuiltinBlocked(Token token);

// Folds a call whose arguments are all constants: runs the routine once and answers a
// ConstantNode holding the result (the call is destroyed), or the call itself when it
// cannot fold. An error of the routine is reported through the parser as the line's
// compile error and answers null.
ExprNode *FoldBuiltinCall(ExpressionParser &parser, BuiltinCallNode *call);

}  // namespace qv
