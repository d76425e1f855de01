// KeywordRegistry: the tables that attach tokens to the code that parses them.
//
// Every keyword that starts a statement or a module-level item has one handler object,
// a static object of its family's file, living from library load to unload. A family
// file ends with a zero-terminated registration list; the registry is built from all
// lists once (when the first CodeUnit is created) and nothing switches over keywords.
// Five tables are open-addressing hash tables keyed by token number: four times the
// smallest power of two not below the entry count, first slot token & (size - 1),
// collisions move on to the next slot with wrap-around, token 0 marks a free slot. So a
// lookup is one probe at under a quarter load. Module-level handlers are tried in a
// fixed order instead, which ModuleItemRank defines.
#pragma once

#include <stdint.h>

#include "core/tokens.h"

namespace qv {

class Statement;
struct OperatorRow;
struct BuiltinDescriptor;

// A keyword handler: answers its token and parses its construct. Module-level handlers
// implement ParseItem, line-statement handlers ParseLine, statement handlers
// ParseStatement; the defaults parse nothing.
class KeywordHandler {
public:
    constexpr KeywordHandler() = default;
    virtual int Keyword() const = 0;
    // Module level: scope -1 after Private, 1 after Public, 0 otherwise. Answers the
    // item, or null with nothing consumed when the current token is not its keyword.
    // handled receives true when the handler took the line (even if it failed and
    // answered null after reporting an error).
    virtual Statement *ParseItem(int scope, bool &handled) const;
    // Called after the keyword has been consumed.
    virtual Statement *ParseLine() const;
    virtual Statement *ParseStatement() const;
    // Whether this handler ends a statement list (Else, for a single-line If).
    virtual bool EndsStatementList() const;
    // The token table text of its keyword (listings).
    const wchar_t *Name() const { return TokenText(Keyword()); }

protected:
    ~KeywordHandler() = default;
};

// The order in which module-level handlers are offered a line. A family registers its
// module-level handler with its rank; the registry sorts by rank, so the order holds
// whatever the order of the families.
#define QV_MODULE_ITEM_RANKS(X) \
    X(Sub) X(Function) X(Property) X(Declare) X(Def) X(Option) X(Type) X(Const) X(Dim) \
    X(CommentLines)

enum class ModuleItemRank : int {
#define X(name) name,
    QV_MODULE_ITEM_RANKS(X)
#undef X
};

struct ModuleItemRegistration {
    const KeywordHandler *handler;   // null ends a list
    ModuleItemRank rank;
};

// A builtin row as the registry keys it: the builtin framework provides these lists.
struct BuiltinRegistration {
    int token;                         // 0 ends a list
    const BuiltinDescriptor *descriptor;
};

// One statement family's registration lists; any list may be null.
struct HandlerFamily {
    const ModuleItemRegistration *moduleItems;
    const KeywordHandler *const *lineStatements;   // zero-terminated
    const KeywordHandler *const *statements;       // zero-terminated
};

// An open-addressing table keyed by token number (see above).
template <typename T>
class TokenTable {
public:
    TokenTable() = default;
    ~TokenTable() { delete[] slots; }
    TokenTable(const TokenTable &) = delete;
    TokenTable &operator=(const TokenTable &) = delete;

    // Sizes the table for count entries; false when out of memory.
    bool Reserve(int count);
    // A token already present keeps its first entry (registration order wins).
    void Insert(int token, T entry);
    T Find(int token) const;
    int Size() const { return size; }
    int Entries() const { return entries; }
    // The token in a slot (0: free); for tests of the layout.
    int SlotToken(int slot) const { return slot >= 0 && slot < size ? slots[slot].token : 0; }

private:
    struct Slot {
        int token;
        T entry;
    };
    Slot *slots = nullptr;
    int size = 0;
    int entries = 0;
};

// Four times the smallest power of two not below count (at least 4).
int TokenTableSize(int count);

class KeywordRegistry {
public:
    KeywordRegistry() = default;
    ~KeywordRegistry() = default;
    KeywordRegistry(const KeywordRegistry &) = delete;
    KeywordRegistry &operator=(const KeywordRegistry &) = delete;

    // Builds every table from the families, the operator rows (OperatorRows(), in
    // their order: arity 1 into the unary table, 2 into the binary one) and the
    // builtin lists.
    // False when out of memory.
    bool Build(const HandlerFamily *const *families,
               const BuiltinRegistration *const *functions,
               const BuiltinRegistration *const *instructions);

    // Module-level handlers in rank order, ended by null.
    const KeywordHandler *const *ModuleItems() const { return moduleItems; }
    const KeywordHandler *LineStatement(int token) const { return lineStatements.Find(token); }
    const KeywordHandler *StatementHandler(int token) const { return statements.Find(token); }
    const OperatorRow *UnaryOperator(int token) const { return unaryOperators.Find(token); }
    const OperatorRow *BinaryOperator(int token) const { return binaryOperators.Find(token); }
    // A value is wanted: the function table first, then the instruction table.
    const BuiltinDescriptor *BuiltinForValue(int token) const;
    // A statement is parsed: the instruction table first, then the function table.
    const BuiltinDescriptor *BuiltinForStatement(int token) const;
    const BuiltinDescriptor *BuiltinInstruction(int token) const { return builtinInstructions.Find(token); }

    const TokenTable<const KeywordHandler *> &LineStatementTable() const { return lineStatements; }
    const TokenTable<const KeywordHandler *> &StatementTable() const { return statements; }
    const TokenTable<const OperatorRow *> &UnaryTable() const { return unaryOperators; }
    const TokenTable<const OperatorRow *> &BinaryTable() const { return binaryOperators; }

private:
    static constexpr int kMaxModuleItems = 32;
    const KeywordHandler *moduleItems[kMaxModuleItems + 1] = {};
    TokenTable<const KeywordHandler *> lineStatements;
    TokenTable<const KeywordHandler *> statements;
    TokenTable<const OperatorRow *> unaryOperators;
    TokenTable<const OperatorRow *> binaryOperators;
    TokenTable<const BuiltinDescriptor *> builtinFunctions;
    TokenTable<const BuiltinDescriptor *> builtinInstructions;
};

// The process-wide registry: built with the first CodeUnit from the lists the macro
// manager gathers (macros/keyword_families.h), destroyed with the last. Building
// replaces a registry that exists.
bool BuildKeywordRegistry(const HandlerFamily *const *families,
                          const BuiltinRegistration *const *functions,
                          const BuiltinRegistration *const *instructions);
void DestroyKeywordRegistry();
const KeywordRegistry *Registry();   // null outside that span

// The token an operator row is written with (its text in the token table).
int OperatorToken(const OperatorRow &row);

// The families' lists (each defined at the bottom of its family's file; the macro
// manager gathers them, macros/keyword_families.cpp).
extern const HandlerFamily kDeclarationFamily;
extern const HandlerFamily kTypeFamily;
extern const HandlerFamily kProcedureFamily;
extern const HandlerFamily kFrameworkFamily;
extern const HandlerFamily kFilesOpenFamily;
extern const HandlerFamily kFilesIoFamily;
extern const HandlerFamily kDialogFamily;   // Begin Dialog and Dialog

}  // namespace qv
