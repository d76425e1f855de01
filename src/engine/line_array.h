// Statements and the line array of a procedure: the statement base with its operations
// after the CodeObject ones, block statements that the compiler's block stack matches
// with their continuations, the framework's own line entries and the line array.
//
// A procedure body holds exactly one entry per source line from its header to its End
// line, so an entry's index plus the header's line number is its source line, and a
// jump is just an index to continue at. Lines without code hold an EmptyLine; lines a
// " _" continuation absorbed do as well. Entries may be replaced in place (a break
// point wraps the statement it stands for), so the array hands out its slots.
#pragma once

#include <stdint.h>

#include "engine/code_object.h"
#include "engine/text_buffer.h"

namespace qv {

class BlockStatement;

class Statement : public CodeObject {
public:
    // 11. Called once after the procedure is compiled (a GoTo checks its label here).
    virtual void Link();
    // 12. Entries the run loop skips: empty lines, Rem, declarations.
    virtual bool IsInert() const;
    // 13. The block this line opens or continues; with conditionalOnly only a branch
    //     that tests a condition (ElseIf, Case) answers.
    virtual BlockStatement *BlockOf(bool conditionalOnly);
    // 14 to 17. Kept in their slots (the parse operations of handler objects).
    virtual void Reserved14();
    virtual void Reserved15();
    virtual void Reserved16();
    virtual void Reserved17();
    // 18. For blocks: recognise the current line as a continuation or end of this block
    //     (endSeen: the line began with End, already consumed) and answer its statement,
    //     or null. For other statements the hook after parsing: answers itself.
    virtual Statement *Continue(bool endSeen);
};

// A statement that opens or continues a block (If, ElseIf, Else, Select, Case, For,
// Do, While, With, Begin Dialog). When the compiler pops it, it records the index of
// the line that continued or closed it; the run-time jumps use that index.
class BlockStatement : public Statement {
public:
    BlockStatement *BlockOf(bool conditionalOnly) override;
    // Continue must be overridden: a block that recognises nothing answers null.
    Statement *Continue(bool endSeen) override;

    // Whether this is a branch that tests a condition (BlockOf(true) answers it).
    virtual bool IsConditional() const;
    // Run time: a jump (Exit, GoTo) leaves the block without passing its end, so what
    // the block holds for its run (a For Each enumerator) goes now. By default nothing.
    virtual void Leave() const;
    int ContinuationIndex() const { return continuationIndex; }
    void SetContinuationIndex(int index) { continuationIndex = index; }
    // The index of this block's own line, set when it is pushed.
    int LineIndex() const { return lineIndex; }
    void SetLineIndex(int index) { lineIndex = index; }

private:
    int continuationIndex = -1;
    int lineIndex = -1;
};

// A line without code: blank, comment-only inside a statement-less line, absorbed by a
// continuation, or the replacement of a line with a compile error.
class EmptyLine : public Statement {
public:
    static EmptyLine *Create();
    bool Step(Progress &progress) override;
    void List(TextBuffer &out) const override;
    bool IsInert() const override { return true; }
};

// Two or more statements of one line separated by ":", run in order; the progress
// state is the index of the next statement.
class StatementList : public Statement {
public:
    // Takes ownership of the statements (the array is copied). Null when out of memory.
    static StatementList *Create(Statement *const *statements, uint32_t count);
    void Destroy() override;
    bool Step(Progress &progress) override;
    void List(TextBuffer &out) const override;
    void Link() override;
    bool IsInert() const override;
    uint32_t Count() const { return count; }
    Statement *Item(uint32_t index) const { return index < count ? items[index] : nullptr; }

private:
    StatementList(Statement **items, uint32_t count) : items(items), count(count) {}
    Statement **items;
    uint32_t count;
};

// A comment: the text from the apostrophe to the end of the line (or, for Rem, the
// text after the keyword).
class Comment : public Statement {
public:
    static Comment *Create(const wchar_t *text, uint32_t length, bool rem);
    bool Step(Progress &progress) override;
    void List(TextBuffer &out) const override;
    int Keyword() const override;
    bool IsInert() const override { return true; }
    const wchar_t *Text() const { return text; }

private:
    Comment(wchar_t *text, bool rem) : text(text), rem(rem) {}
    wchar_t *text;   // in the pool, zero-terminated
    bool rem;
};

// A statement and the comment that ends its line.
class CommentedStatement : public Statement {
public:
    static CommentedStatement *Create(Statement *statement, Comment *comment);
    void Destroy() override;
    bool Execute() override;
    bool Step(Progress &progress) override;
    void List(TextBuffer &out) const override;
    int Keyword() const override;
    void Link() override;
    bool IsInert() const override;
    BlockStatement *BlockOf(bool conditionalOnly) override;
    Statement *Inner() const { return statement; }

private:
    CommentedStatement(Statement *statement, Comment *comment)
        : statement(statement), comment(comment) {}
    Statement *statement;
    Comment *comment;
};

struct Label;

// A label and the statement (maybe null) that follows it on its line.
class LabelledStatement : public Statement {
public:
    static LabelledStatement *Create(Label *label, Statement *statement);
    void Destroy() override;
    bool Execute() override;
    bool Step(Progress &progress) override;
    void List(TextBuffer &out) const override;
    int Keyword() const override;
    void Link() override;
    bool IsInert() const override;
    BlockStatement *BlockOf(bool conditionalOnly) override;
    Statement *Inner() const { return statement; }

private:
    LabelledStatement(Label *label, Statement *statement) : label(label), statement(statement) {}
    Label *label;
    Statement *statement;
};

// At module level: a run of consecutive blank, apostrophe-comment and Rem lines kept as
// one item; each line is listed on its own (a blank line as a single blank).
class ModuleComment : public Statement {
public:
    static ModuleComment *Create();
    void Destroy() override;
    // Appends a line (empty text for a blank line). False when out of memory.
    bool AddLine(const wchar_t *text, uint32_t length);
    bool Step(Progress &progress) override;
    void List(TextBuffer &out) const override;   // lines joined by CR LF
    bool IsInert() const override { return true; }
    uint32_t LineCount() const { return count; }
    const wchar_t *LineAt(uint32_t index) const { return index < count ? lines[index] : L""; }

private:
    ModuleComment() = default;
    wchar_t **lines = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;
};

// The compiled lines of one procedure. Entries are owned by the array.
class LineArray {
public:
    LineArray() = default;
    ~LineArray();
    LineArray(const LineArray &) = delete;
    LineArray &operator=(const LineArray &) = delete;

    // False when out of memory (the statement is then destroyed).
    bool Append(Statement *statement);
    uint32_t Count() const { return count; }
    Statement *At(uint32_t index) const { return index < count ? entries[index] : nullptr; }
    // Puts another object in an entry and answers the one it held (break points).
    Statement *Replace(uint32_t index, Statement *statement);
    // Destroys every entry (last first) and empties the array.
    void Clear();

private:
    Statement **entries = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;
};

// Text kept with compiled code: a zero-terminated copy in the active code pool.
wchar_t *PoolText(const wchar_t *text, uint32_t length);
void FreePoolText(wchar_t *text);

}  // namespace qv
