// If, ElseIf, Else, End If, single-line If, Select Case, Case and End Select.
#include "language/statements/if_select.h"

#include "engine/code_pool.h"
#include "core/condition_flags.h"
#include "core/current.h"
#include "engine/text_buffer.h"
#include "values/value_stack.h"
#include "language/compiler.h"
#include "language/expression.h"
#include "language/statements/jumps.h"
#include "language/statements/procedures_scope.h"
#include "language/statements/statement_support.h"
#include "language/typed_expression.h"
#include "values/operators_values.h"
#include "values/value.h"
#include "values/variant_conversion.h"

namespace qv {

namespace {

ExprNode *ParseCondition(Compiler &compiler) {
    ExpressionParser parser(compiler.Lex(), BodyScope(), compiler);
    return TypedCondition(parser.ParseExpressionOfType(type_code::Boolean));
}


// A closer that does nothing when reached: End If, End Select.
class Closer final : public Statement {
public:
    explicit Closer(Token kind) : kind_(kind) {}
    bool Step(Progress &) override { return true; }
    void List(TextBuffer &out) const override { ListKeywordPair(out, Token::End, kind_); }
    int Keyword() const override { return static_cast<int>(Token::End); }

private:
    Token kind_;
};

Statement *MakeCloser(Token kind) {
    Statement *closer = new Closer(kind);
    if (!closer) CurrentCompiler().Error(ErrorCode::OutOfMemory);
    return closer;
}

// ---- Block If ----

class ElseBlock;

// If condition Then (the opener) or ElseIf condition Then (a continuation).
class IfBlock final : public BlockStatement {
public:
    IfBlock(Token keyword, ExprNode *condition) : keyword_(keyword), condition_(condition) {}
    void Destroy() override {
        DestroyCode(condition_);
        delete this;
    }
    // State 0: an If starts, an ElseIf was reached by the end of the previous branch;
    // -2: an ElseIf tests; 1: the condition is on the ValueStack.
    bool Step(Progress &progress) override {
        if (progress.state == kStateStart && keyword_ == Token::ElseIf) {
            JumpPastEnd(this);
            return true;
        }
        bool value = false;
        if (!TestCondition(condition_, progress, 1, &value)) return false;
        if (value) return true;
        return EnterBranch(progress, ContinuationIndex());
    }
    void List(TextBuffer &out) const override {
        ListKeyword(out, keyword_);
        out.Append(L' ');
        condition_->List(out);
        out.Append(L" Then");
    }
    int Keyword() const override { return static_cast<int>(keyword_); }
    bool IsConditional() const override { return keyword_ == Token::ElseIf; }
    Statement *Continue(bool endSeen) override;

private:
    Token keyword_;
    ExprNode *condition_;
};

class ElseBlock final : public BlockStatement {
public:
    // State 0: the Then part ended here; -2: a chain handed over (a break point on this
    // line stopped first), and the Else part runs.
    bool Step(Progress &progress) override {
        if (progress.state == kStateStart) JumpPastEnd(this);
        return true;
    }
    int Keyword() const override { return static_cast<int>(Token::Else); }
    Statement *Continue(bool endSeen) override {
        Lexer &lexer = CurrentCompiler().Lex();
        if (!endSeen || !lexer.Accept(Token::If)) return nullptr;
        return MakeCloser(Token::If);
    }
};

Statement *IfBlock::Continue(bool endSeen) {
    Compiler &compiler = CurrentCompiler();
    Lexer &lexer = compiler.Lex();
    if (endSeen) return lexer.Accept(Token::If) ? MakeCloser(Token::If) : nullptr;
    if (lexer.Accept(Token::Else)) {
        ExpectLineEnd(compiler);
        Statement *block = new ElseBlock();
        if (!block) compiler.Error(ErrorCode::OutOfMemory);
        return block;
    }
    if (!lexer.Accept(Token::ElseIf)) return nullptr;
    ExprNode *condition = ParseCondition(compiler);
    Statement *block = nullptr;
    if (condition && lexer.Expect(Token::Then) && ExpectLineEnd(compiler)) {
        block = new IfBlock(Token::ElseIf, condition);
        if (!block) compiler.Error(ErrorCode::OutOfMemory);
    }
    if (!block) {
        DestroyCode(condition);
        // The line still continues the chain, so the blocks stay matched.
        block = new ElseBlock();
    }
    return block;
}

// ---- Single-line If ----

class LineIf final : public Statement {
public:
    LineIf(ExprNode *condition, Statement *thenPart, Statement *elsePart, bool hasElse)
        : condition_(condition), then_(thenPart), else_(elsePart), hasElse_(hasElse) {}
    void Destroy() override {
        DestroyCode(condition_);
        DestroyCode(then_);
        DestroyCode(else_);
        delete this;
    }
    // State 1: the condition is on the ValueStack; 2: the chosen part runs.
    bool Step(Progress &progress) override {
        if (progress.state != 2) {
            bool value = false;
            if (!TestCondition(condition_, progress, 1, &value)) return false;
            progress.state = 2;
            Statement *part = value ? then_ : else_;
            if (part && !part->Execute()) return false;
        }
        return !ConditionPending();
    }
    void List(TextBuffer &out) const override {
        ListKeyword(out, Token::If);
        out.Append(L' ');
        condition_->List(out);
        out.Append(L" Then");
        if (then_) {
            out.Append(L' ');
            then_->List(out);
        }
        if (hasElse_) {
            out.Append(L' ');
            ListKeyword(out, Token::Else);
            if (else_) {
                out.Append(L' ');
                else_->List(out);
            }
        }
    }
    int Keyword() const override { return static_cast<int>(Token::If); }
    void Link() override {
        if (then_) then_->Link();
        if (else_) else_->Link();
    }

private:
    ExprNode *condition_;
    Statement *then_;
    Statement *else_;
    bool hasElse_;
};

// If condition Then [statements [Else statements]]   (single-line)
// If condition Then ... [ElseIf condition Then ...]... [Else ...] End If
class IfHandler final : public KeywordHandler {
public:
    int Keyword() const override { return static_cast<int>(Token::If); }
    Statement *ParseLine() const override {
        Compiler &compiler = CurrentCompiler();
        Lexer &lexer = compiler.Lex();
        ExprNode *condition = ParseCondition(compiler);
        if (!condition || !lexer.Expect(Token::Then)) {
            DestroyCode(condition);
            return nullptr;
        }
        Statement *statement = nullptr;
        if (AtLineEnd(lexer)) statement = new IfBlock(Token::If, condition);
        else statement = ParseLineIf(compiler, condition);
        if (!statement) compiler.Error(ErrorCode::OutOfMemory);
        return statement;
    }

private:
    static Statement *ParseLineIf(Compiler &compiler, ExprNode *condition) {
        Statement *thenPart = compiler.ParseStatementList();
        Statement *elsePart = nullptr;
        bool hasElse = compiler.Lex().Accept(Token::Else);
        if (hasElse) elsePart = compiler.ParseStatementList();
        Statement *statement = new LineIf(condition, thenPart, elsePart, hasElse);
        if (!statement) {
            DestroyCode(condition);
            DestroyCode(thenPart);
            DestroyCode(elsePart);
        }
        return statement;
    }
};

// Else in a statement list ends the Then part of a single-line If.
// Else (ends a statement list)
class ElseHandler final : public KeywordHandler {
public:
    int Keyword() const override { return static_cast<int>(Token::Else); }
    bool EndsStatementList() const override { return true; }
};

// ---- Select Case ----

// A case item: a comparison (operator and value) or a range (low To high).
struct CaseItem {
    OperatorKind comparison;   // Equal ... for a comparison; GreaterEqual for a range
    ExprNode *value;           // the compared value, or the low end of a range
    ExprNode *high;            // the high end of a range, else null
};

// The six comparisons after Is; looked up by token, so their order is free.
struct ComparisonRow {
    Token token;
    OperatorKind kind;
};
constexpr ComparisonRow kComparisons[] = {
    {Token::Equal, OperatorKind::Equal},         {Token::NotEqual, OperatorKind::NotEqual},
    {Token::Less, OperatorKind::Less},           {Token::LessEqual, OperatorKind::LessEqual},
    {Token::Greater, OperatorKind::Greater},     {Token::GreaterEqual, OperatorKind::GreaterEqual},
};

const ComparisonRow *ComparisonOf(Token token) {
    for (const ComparisonRow &row : kComparisons)
        if (row.token == token) return &row;
    return nullptr;
}

// Compares the test value (second from the top) with the item value on top using the
// language's operators; pops the item. Null compares as no match.
bool CompareWithTest(OperatorKind kind, bool *matched) {
    Value *test = current::valueStack->Top(2);
    // Two typed numbers compare straight into the answer, without a Boolean temporary.
    VARIANT typed;
    if (TypedNumberBinary(kind, test, current::valueStack->Top(), &typed)) {
        *matched = V_BOOL(&typed) != VARIANT_FALSE;
        current::valueStack->Pop();
        return !ErrorPending();
    }
    test->BinaryOp(kind, nullptr, false);
    Value *result = current::valueStack->Top();
    *matched = !result->IsNull() && result->GetBoolean() != VARIANT_FALSE;
    current::valueStack->Pop();
    return !ErrorPending();
}

// Goes to the Case line at index (its test runs at once) or, at End Select, drops the
// test value and goes on after it.
bool GoToCase(Progress &progress, int index, int32_t state) {
    Statement *line = LineAt(index);
    BlockStatement *member = line ? line->BlockOf(true) : nullptr;
    if (member) return HandOver(progress, member, index, state);
    current::valueStack->Pop();
    JumpTo(index + 1);
    return !ErrorPending();
}

class CaseBlock final : public BlockStatement {
public:
    // items null: Case Else.
    CaseBlock(CaseItem *items, uint32_t count) : items_(items), count_(count) {}
    void Destroy() override {
        for (uint32_t i = count_; i-- > 0;) {
            DestroyCode(items_[i].high);
            DestroyCode(items_[i].value);
        }
        if (items_) Free(items_, count_ * sizeof(CaseItem));
        delete this;
    }
    // State 0: the previous case body ended here; -2 and -3: the test starts. Then
    // 1 + 3 i + phase for item i: phase 0 evaluates the value (or low end), 1 has it on
    // the ValueStack, 2 has the high end of a range.
    bool Step(Progress &progress) override {
        if (progress.state == kStateStart) {
            JumpPastEnd(this);
            return true;
        }
        if (!items_) return Matched();
        if (progress.state < 0) progress.state = 1;
        while (static_cast<uint32_t>(progress.state - 1) / 3 < count_) {
            const CaseItem &item = items_[(progress.state - 1) / 3];
            int phase = (progress.state - 1) % 3;
            bool matched = false;
            if (phase == 0) {
                ++progress.state;
                if (!item.value->Execute()) return false;
                continue;
            }
            if (phase == 1) {
                if (!CompareWithTest(item.comparison, &matched)) return false;
                if (matched && item.high) {
                    ++progress.state;
                    if (!item.high->Execute()) return false;
                    continue;
                }
            } else if (!CompareWithTest(OperatorKind::LessEqual, &matched)) {
                return false;
            }
            if (matched) return Matched();
            progress.state = static_cast<int32_t>(((progress.state - 1) / 3 + 1) * 3 + 1);
        }
        return GoToCase(progress, ContinuationIndex(), kStateNextBranch);
    }
    void List(TextBuffer &out) const override {
        ListKeyword(out, Token::Case);
        out.Append(L' ');
        if (!items_) {
            ListKeyword(out, Token::Else);
            return;
        }
        for (uint32_t i = 0; i < count_; ++i) {
            if (i) out.Append(L", ");
            ListItem(out, items_[i]);
        }
    }
    int Keyword() const override { return static_cast<int>(Token::Case); }
    bool IsConditional() const override { return true; }
    Statement *Continue(bool endSeen) override;

private:
    static bool Matched() {
        current::valueStack->Pop();
        return !ErrorPending();
    }
    static void ListItem(TextBuffer &out, const CaseItem &item) {
        if (item.high) {
            item.value->List(out);
            out.Append(L' ');
            ListKeyword(out, Token::To);
            out.Append(L' ');
            item.high->List(out);
            return;
        }
        if (item.comparison != OperatorKind::Equal) {
            ListKeyword(out, Token::Is);
            out.Append(L' ');
            out.Append(Operator(item.comparison).text);
            out.Append(L' ');
        }
        item.value->List(out);
    }

    CaseItem *items_;
    uint32_t count_;
};

// Case Else, or Case item [, item]...
Statement *ParseCase(Compiler &compiler) {
    Lexer &lexer = compiler.Lex();
    if (lexer.Accept(Token::Else)) {
        ExpectLineEnd(compiler);
        Statement *block = new CaseBlock(nullptr, 0);
        if (!block) compiler.Error(ErrorCode::OutOfMemory);
        return block;
    }
    static constexpr uint32_t kMaxItems = 64;
    CaseItem items[kMaxItems];
    uint32_t count = 0;
    ExpressionParser parser(lexer, BodyScope(), compiler);
    bool failed = false;
    do {
        CaseItem item{OperatorKind::Equal, nullptr, nullptr};
        if (lexer.Accept(Token::Is)) {
            const ComparisonRow *row = ComparisonOf(lexer.Current());
            if (!row) {
                compiler.Error(ErrorCode::ExpectingComparisonOperator);
                failed = true;
                break;
            }
            lexer.Advance();
            item.comparison = row->kind;
            item.value = parser.ParseExpression(true);
        } else {
            item.value = parser.ParseExpression(true);
            if (item.value && lexer.Accept(Token::To)) {
                item.comparison = OperatorKind::GreaterEqual;
                item.high = parser.ParseExpression(true);
                if (!item.high) {
                    DestroyCode(item.value);
                    item.value = nullptr;
                }
            }
        }
        if (!item.value) {
            failed = true;
            break;
        }
        if (count == kMaxItems) {
            DestroyCode(item.value);
            DestroyCode(item.high);
            compiler.Error(ErrorCode::MacroTooLarge);
            failed = true;
            break;
        }
        items[count++] = item;
    } while (lexer.Accept(Token::Comma));
    if (!failed && !ExpectLineEnd(compiler)) failed = true;
    CaseItem *copy = failed ? nullptr : static_cast<CaseItem *>(Allocate(count * sizeof(CaseItem)));
    Statement *block = nullptr;
    if (copy) {
        for (uint32_t i = 0; i < count; ++i) copy[i] = items[i];
        block = new CaseBlock(copy, count);
        if (!block) Free(copy, count * sizeof(CaseItem));
    }
    if (!block) {
        for (uint32_t i = 0; i < count; ++i) {
            DestroyCode(items[i].value);
            DestroyCode(items[i].high);
        }
        if (!failed) compiler.Error(ErrorCode::OutOfMemory);
        // The line still continues the construct, so the blocks stay matched.
        block = new CaseBlock(nullptr, 0);
    }
    return block;
}

Statement *CaseBlock::Continue(bool endSeen) {
    Compiler &compiler = CurrentCompiler();
    Lexer &lexer = compiler.Lex();
    if (endSeen) return lexer.Accept(Token::Select) ? MakeCloser(Token::Select) : nullptr;
    if (!lexer.Accept(Token::Case)) return nullptr;
    return ParseCase(compiler);
}

// Select Case test: the test value goes on the ValueStack and the first Case tests.
class SelectBlock final : public BlockStatement {
public:
    explicit SelectBlock(ExprNode *test) : test_(test) {}
    void Destroy() override {
        DestroyCode(test_);
        delete this;
    }
    bool Step(Progress &progress) override {
        if (progress.state == kStateStart) {
            progress.state = 1;
            if (!test_->Execute()) return false;
        }
        if (ErrorPending()) return false;
        return GoToCase(progress, ContinuationIndex(), kStateReentered);
    }
    void List(TextBuffer &out) const override {
        ListKeywordPair(out, Token::Select, Token::Case);
        out.Append(L' ');
        test_->List(out);
    }
    int Keyword() const override { return static_cast<int>(Token::Select); }
    // Before its first Case only blank, comment and Rem lines may come.
    Statement *Continue(bool endSeen) override {
        Compiler &compiler = CurrentCompiler();
        Lexer &lexer = compiler.Lex();
        if (endSeen) {
            compiler.Error(ErrorCode::UnexpectedEndStatement);
            lexer.SkipRestOfLine();
            return nullptr;
        }
        if (lexer.Accept(Token::Case)) return ParseCase(compiler);
        if (AtLineEnd(lexer) || lexer.Current() == Token::Rem) return nullptr;
        compiler.Error(ErrorCode::ExpectingCaseDefinition);
        lexer.SkipRestOfLine();
        return nullptr;
    }

private:
    ExprNode *test_;
};

// Select Case expression
//   Case item [, item]... | Case Else   (item: expression | low To high | Is op expression)
// End Select
class SelectHandler final : public KeywordHandler {
public:
    int Keyword() const override { return static_cast<int>(Token::Select); }
    Statement *ParseLine() const override {
        Compiler &compiler = CurrentCompiler();
        if (!compiler.Lex().Expect(Token::Case)) return nullptr;
        ExpressionParser parser(compiler.Lex(), BodyScope(), compiler);
        ExprNode *test = parser.ParseExpression(true);
        if (!test) return nullptr;
        if (IsArrayType(test->TypeOf()) || IsUserType(test->TypeOf())) {
            compiler.Error(ErrorCode::ExpectingSimpleExpression);
            DestroyCode(test);
            return nullptr;
        }
        Statement *statement = new SelectBlock(test);
        if (!statement) {
            compiler.Error(ErrorCode::OutOfMemory);
            DestroyCode(test);
        }
        return statement;
    }
};

const IfHandler kIfHandler;
const ElseHandler kElseHandler;
const SelectHandler kSelectHandler;

// The registry keys handlers by token, so the order of the lists is free.
const KeywordHandler *const kIfSelectLineStatements[] = {&kIfHandler, &kSelectHandler, nullptr};
const KeywordHandler *const kIfSelectStatements[] = {&kElseHandler, nullptr};

}  // namespace

const HandlerFamily kIfSelectFamily = {nullptr, kIfSelectLineStatements, kIfSelectStatements};

}  // namespace qv
