// The statement base operations, the framework's line entries and the line array.
#include "engine/line_array.h"

#include <string.h>
#include <new>

#include "engine/code_pool.h"
#include "core/condition_flags.h"
#include "engine/compiler_symbols.h"
#include "core/tokens.h"

namespace qv {

wchar_t *PoolText(const wchar_t *text, uint32_t length) {
    auto *copy = static_cast<wchar_t *>(Allocate((length + 1) * sizeof(wchar_t)));
    if (!copy) return nullptr;
    if (length) memcpy(copy, text, length * sizeof(wchar_t));
    copy[length] = 0;
    return copy;
}

void FreePoolText(wchar_t *text) {
    if (text) Free(text, (wcslen(text) + 1) * sizeof(wchar_t));
}

// Statement defaults.

void Statement::Link() {}
bool Statement::IsInert() const { return false; }
BlockStatement *Statement::BlockOf(bool) { return nullptr; }
void Statement::Reserved14() {}
void Statement::Reserved15() {}
void Statement::Reserved16() {}
void Statement::Reserved17() {}
Statement *Statement::Continue(bool) { return this; }

BlockStatement *BlockStatement::BlockOf(bool conditionalOnly) {
    return conditionalOnly && !IsConditional() ? nullptr : this;
}
Statement *BlockStatement::Continue(bool) { return nullptr; }
bool BlockStatement::IsConditional() const { return false; }
void BlockStatement::Leave() const {}

// EmptyLine.

EmptyLine *EmptyLine::Create() { return new EmptyLine(); }
bool EmptyLine::Step(Progress &) { return true; }
void EmptyLine::List(TextBuffer &) const {}

// StatementList.

StatementList *StatementList::Create(Statement *const *statements, uint32_t count) {
    auto **items = static_cast<Statement **>(Allocate(count * sizeof(Statement *)));
    StatementList *list = items ? new StatementList(items, count) : nullptr;
    if (!list) {
        if (items) Free(items, count * sizeof(Statement *));
        for (uint32_t i = 0; i < count; ++i) DestroyCode(statements[i]);
        return nullptr;
    }
    memcpy(items, statements, count * sizeof(Statement *));
    return list;
}

void StatementList::Destroy() {
    for (uint32_t i = count; i > 0; --i) DestroyCode(items[i - 1]);
    Free(items, count * sizeof(Statement *));
    CodeObject::Destroy();
}

namespace {

// Statements that move execution to another line: the rest of their line is skipped.
constexpr Token kTransfers[] = {Token::GoTo, Token::Exit, Token::Resume};

bool TransfersControl(const Statement *statement) {
    for (Token token : kTransfers)
        if (statement->Keyword() == static_cast<int>(token)) return true;
    return false;
}

}  // namespace

// The state is the index of the next statement, so a statement that suspends resumes
// the list after itself. As between lines, a pending condition (Stop's request) takes
// effect before the next statement runs.
bool StatementList::Step(Progress &progress) {
    while (static_cast<uint32_t>(progress.state) < count) {
        Statement *next = items[progress.state++];
        if (!next->Execute() || ConditionPending()) return false;
        if (TransfersControl(next)) return true;
    }
    return !ConditionPending();
}

void StatementList::List(TextBuffer &out) const {
    for (uint32_t i = 0; i < count; ++i) {
        if (i) out.Append(L" : ");
        items[i]->List(out);
    }
}

void StatementList::Link() {
    for (uint32_t i = 0; i < count; ++i) items[i]->Link();
}

bool StatementList::IsInert() const {
    for (uint32_t i = 0; i < count; ++i)
        if (!items[i]->IsInert()) return false;
    return true;
}

// Comment.

Comment *Comment::Create(const wchar_t *text, uint32_t length, bool rem) {
    wchar_t *copy = PoolText(text, length);
    if (!copy) return nullptr;
    Comment *comment = new Comment(copy, rem);
    if (!comment) FreePoolText(copy);
    return comment;
}

bool Comment::Step(Progress &) { return true; }

void Comment::List(TextBuffer &out) const {
    if (rem) {
        out.Append(TokenText(Token::Rem));
        if (text[0]) out.Append(L' ');
    }
    out.Append(text);
}

int Comment::Keyword() const { return rem ? static_cast<int>(Token::Rem) : 0; }

// CommentedStatement.

CommentedStatement *CommentedStatement::Create(Statement *statement, Comment *comment) {
    CommentedStatement *wrapped = new CommentedStatement(statement, comment);
    if (!wrapped) {
        DestroyCode(statement);
        DestroyCode(comment);
    }
    return wrapped;
}

void CommentedStatement::Destroy() {
    DestroyCode(comment);
    DestroyCode(statement);
    CodeObject::Destroy();
}

// The wrapper runs its statement in place, so a suspended statement keeps its own
// record and the wrapper adds no level.
bool CommentedStatement::Execute() { return statement->Execute(); }
bool CommentedStatement::Step(Progress &progress) { return statement->Step(progress); }

void CommentedStatement::List(TextBuffer &out) const {
    statement->List(out);
    out.Append(L' ');
    comment->List(out);
}

int CommentedStatement::Keyword() const { return statement->Keyword(); }
void CommentedStatement::Link() { statement->Link(); }
bool CommentedStatement::IsInert() const { return statement->IsInert(); }
BlockStatement *CommentedStatement::BlockOf(bool conditionalOnly) {
    return statement->BlockOf(conditionalOnly);
}

// LabelledStatement.

LabelledStatement *LabelledStatement::Create(Label *label, Statement *statement) {
    LabelledStatement *wrapped = new LabelledStatement(label, statement);
    if (!wrapped) DestroyCode(statement);
    return wrapped;
}

void LabelledStatement::Destroy() {
    DestroyCode(statement);
    CodeObject::Destroy();
}

bool LabelledStatement::Execute() { return statement ? statement->Execute() : true; }
bool LabelledStatement::Step(Progress &progress) {
    return statement ? statement->Step(progress) : true;
}

void LabelledStatement::List(TextBuffer &out) const {
    out.Append(label->name);
    out.Append(L": ");
    if (statement) statement->List(out);
}

int LabelledStatement::Keyword() const { return statement ? statement->Keyword() : 0; }
void LabelledStatement::Link() {
    if (statement) statement->Link();
}
bool LabelledStatement::IsInert() const { return !statement || statement->IsInert(); }
BlockStatement *LabelledStatement::BlockOf(bool conditionalOnly) {
    return statement ? statement->BlockOf(conditionalOnly) : nullptr;
}

// ModuleComment.

ModuleComment *ModuleComment::Create() { return new ModuleComment(); }

void ModuleComment::Destroy() {
    for (uint32_t i = count; i > 0; --i) FreePoolText(lines[i - 1]);
    if (lines) Free(lines, capacity * sizeof(wchar_t *));
    CodeObject::Destroy();
}

bool ModuleComment::AddLine(const wchar_t *text, uint32_t length) {
    if (count == capacity) {
        uint32_t grown = capacity ? capacity * 2 : 4;
        auto **bigger = static_cast<wchar_t **>(Allocate(grown * sizeof(wchar_t *)));
        if (!bigger) return false;
        if (count) memcpy(bigger, lines, count * sizeof(wchar_t *));
        if (lines) Free(lines, capacity * sizeof(wchar_t *));
        lines = bigger;
        capacity = grown;
    }
    // A blank line is kept as a single blank.
    wchar_t *copy = length ? PoolText(text, length) : PoolText(L" ", 1);
    if (!copy) return false;
    lines[count++] = copy;
    return true;
}

bool ModuleComment::Step(Progress &) { return true; }

void ModuleComment::List(TextBuffer &out) const {
    for (uint32_t i = 0; i < count; ++i) {
        if (i) out.Append(L"\r\n");
        out.Append(lines[i]);
    }
}

// LineArray.

LineArray::~LineArray() { Clear(); }

bool LineArray::Append(Statement *statement) {
    if (!statement) return false;
    if (count == capacity) {
        uint32_t grown = capacity ? capacity * 2 : 16;
        auto **bigger = static_cast<Statement **>(Allocate(grown * sizeof(Statement *)));
        if (!bigger) {
            statement->Destroy();
            return false;
        }
        if (count) memcpy(bigger, entries, count * sizeof(Statement *));
        if (entries) Free(entries, capacity * sizeof(Statement *));
        entries = bigger;
        capacity = grown;
    }
    entries[count++] = statement;
    return true;
}

Statement *LineArray::Replace(uint32_t index, Statement *statement) {
    if (index >= count) return nullptr;
    Statement *previous = entries[index];
    entries[index] = statement;
    return previous;
}

void LineArray::Clear() {
    for (uint32_t i = count; i > 0; --i) DestroyCode(entries[i - 1]);
    if (entries) Free(entries, capacity * sizeof(Statement *));
    entries = nullptr;
    count = capacity = 0;
}

}  // namespace qv
