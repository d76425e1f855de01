// What every file statement shares: the stream-number operand and the statement whose
// operands are evaluated in order before it acts. The families (kFilesOpenFamily: Open,
// Close, Seek, Lock, Unlock, Name; kFilesIoFamily: Print #, Write #, Input #, Line
// Input #, Get, Put) are declared with the registry's others.
#pragma once

#include <stdint.h>

#include <vector>

#include "language/compiler.h"
#include "language/expression.h"
#include "language/keyword_registry.h"
#include "engine/line_array.h"

namespace qv {

class ExprNode;
class ExpressionParser;
class FileStream;
class TextBuffer;
class Value;

// [#]number: with hashRequired the "#" must be written (10547); without "#" the
// expression must be of an integer type (10548). Null after a reported error.
ExprNode *ParseStreamNumber(ExpressionParser &parser, bool hashRequired);

// The open stream of a number value (10052 when none, a conversion error first);
// allowed: the mode bits accepted (10058 for another mode). Null after an error.
FileStream *StreamOf(Value *number, int allowedModes);

// Whether the current token ends the statement (line end, ":", a comment, Else).
bool AtStatementEnd();

// A file statement: its operands (null for absent optional ones) are evaluated in
// order onto the ValueStack, then Act runs with them and they are popped.
class FileStatement : public Statement {
public:
    void Destroy() override;
    bool Step(Progress &progress) override;
    int Keyword() const override { return keyword_; }

protected:
    FileStatement(int keyword, ExprNode **operands, uint32_t count)
        : keyword_(keyword), operands_(operands), count_(count) {}
    ~FileStatement() override = default;

    virtual void Act() = 0;
    // Operand i's value while Act runs; null for an absent operand.
    Value *OperandValue(uint32_t i) const;
    ExprNode *Operand(uint32_t i) const { return i < count_ ? operands_[i] : nullptr; }
    uint32_t Count() const { return count_; }
    void ListKeyword(TextBuffer &out) const;

private:
    uint32_t Present() const;

    int keyword_;
    ExprNode **operands_;
    uint32_t count_;
};

// The parsed operands in a block of the code pool (at least one slot), the list then
// empty; null when out of memory, the operands then destroyed and 10001 reported.
ExprNode **CopyOperands(std::vector<ExprNode *> &operands);
// Destroys the operands and gives the block back.
void FreeOperands(ExprNode **block, uint32_t count);
// Destroys parsed operands that no statement took.
void AbandonOperands(std::vector<ExprNode *> &operands);

// A file statement being parsed: the parser over the body's names and the operands so
// far, which it destroys unless a statement took them, so a parse that fails just
// answers null.
class FileParse {
public:
    FileParse();
    ~FileParse() { AbandonOperands(operands); }
    FileParse(const FileParse &) = delete;
    FileParse &operator=(const FileParse &) = delete;

    // Appends a required operand; false (an error reported) when it is missing.
    bool Add(ExprNode *operand) {
        operands.push_back(operand);
        return operand != nullptr;
    }
    // Appends an optional operand, null when absent.
    void AddOptional(ExprNode *operand) { operands.push_back(operand); }
    bool AddNumber(bool hashRequired) { return Add(ParseStreamNumber(parser, hashRequired)); }
    bool AddOfType(TypeCode type) { return Add(parser.ParseExpressionOfType(type)); }

    // A statement of class S (constructed from the block, the count and extra) over
    // the operands; null, 10001 reported, when memory runs out.
    template <class S, typename... Extra>
    Statement *Make(Extra... extra) {
        uint32_t count = static_cast<uint32_t>(operands.size());
        ExprNode **block = CopyOperands(operands);
        if (!block) return nullptr;
        Statement *statement = new S(block, count, extra...);
        if (!statement) FreeOperands(block, count);
        return statement;
    }

    Compiler &compiler;
    Lexer &lexer;
    ExpressionParser parser;
    std::vector<ExprNode *> operands;
};

}  // namespace qv
