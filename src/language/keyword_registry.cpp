// Building the KeywordRegistry from the families' registration lists, and its tables.
#include "language/keyword_registry.h"

#include <wchar.h>

#include <new>

#include "language/token_table.h"
#include "values/operators.h"

namespace qv {

// Default parse operations: a handler that does not take part in a table parses nothing.
Statement *KeywordHandler::ParseItem(int, bool &handled) const {
    // Written even here, so a true left over from an earlier handler cannot pass for a line this
    // one took.
    handled = false;
    return nullptr;
}
Statement *KeywordHandler::ParseLine() const { return nullptr; }
Statement *KeywordHandler::ParseStatement() const { return nullptr; }
bool KeywordHandler::EndsStatementList() const { return false; }

// Doubles up to the first power of two that holds count, then multiplies by four: 5 gives 8 and
// then 32, 0 gives 4. The mask size - 1 in Insert and Find relies on a power of two.
int TokenTableSize(int count) {
    int power = 1;
    while (power < count) power *= 2;
    return power * 4;
}

// Drops the old contents rather than rehashing them, so it must run before the first Insert with a
// count that covers all later ones.
template <typename T>
bool TokenTable<T>::Reserve(int count) {
    delete[] slots;
    size = TokenTableSize(count);
    entries = 0;
    // The trailing () zeroes every slot, and token 0 is what marks a slot free.
    slots = new (std::nothrow) Slot[size]();
    // With size 0, Insert and Find return before they touch the null array.
    if (!slots) size = 0;
    return slots != nullptr;
}

template <typename T>
void TokenTable<T>::Insert(int token, T entry) {
    if (token == 0 || size == 0) return;
    // With 32 slots, token 37 starts at slot 5 and tries 6 next if that is taken; after 31 comes
    // 0. The loop has no bound of its own: it ends because Reserve leaves at least three quarters
    // of the slots free.
    for (int slot = token & (size - 1);; slot = (slot + 1) & (size - 1)) {
        if (slots[slot].token == token) return;
        if (slots[slot].token == 0) {
            slots[slot] = Slot{token, entry};
            ++entries;
            return;
        }
    }
}

template <typename T>
T TokenTable<T>::Find(int token) const {
    if (size == 0 || token == 0) return T();
    for (int slot = token & (size - 1);; slot = (slot + 1) & (size - 1)) {
        if (slots[slot].token == token) return slots[slot].entry;
        // A free slot proves the token absent, because entries are never removed and so leave no
        // gaps in a run.
        if (slots[slot].token == 0) return T();
    }
}

// The member bodies are in this file, so a table with another entry type needs its own line here
// to link.
template class TokenTable<const KeywordHandler *>;
template class TokenTable<const OperatorRow *>;
template class TokenTable<const BuiltinDescriptor *>;

int OperatorToken(const OperatorRow &row) {
    // Punctuation operators are not in the keyword hash; their text is a token's text.
    for (int token = 6; token < 30; ++token)
        if (wcscmp(TokenText(token), row.text) == 0) return token;
    return static_cast<int>(LookupKeyword(row.text));
}

namespace {

// Duplicate tokens are counted too, so the sum may exceed what Insert keeps but never falls short
// of it.
template <typename List, typename Counter>
int CountAll(const List *const *lists, Counter counter) {
    int total = 0;
    for (; lists && *lists; ++lists) total += counter(*lists);
    return total;
}

int CountHandlers(const KeywordHandler *const *list) {
    int n = 0;
    for (; list && *list; ++list) ++n;
    return n;
}

int CountBuiltins(const BuiltinRegistration *list) {
    int n = 0;
    for (; list && list->token; ++list) ++n;
    return n;
}

// Walks the families twice, since the table cannot grow: once to count, once to insert. The flag
// must pick the same list in both walks.
bool FillHandlers(TokenTable<const KeywordHandler *> &table,
                  const HandlerFamily *const *families, bool lineStatements) {
    int count = 0;
    for (auto f = families; f && *f; ++f)
        count += CountHandlers(lineStatements ? (*f)->lineStatements : (*f)->statements);
    if (!table.Reserve(count)) return false;
    for (auto f = families; f && *f; ++f) {
        auto list = lineStatements ? (*f)->lineStatements : (*f)->statements;
        for (; list && *list; ++list) table.Insert((*list)->Keyword(), *list);
    }
    return true;
}

bool FillBuiltins(TokenTable<const BuiltinDescriptor *> &table,
                  const BuiltinRegistration *const *lists) {
    // With no rows at all this still reserves 4 slots, and lookups simply find nothing.
    if (!table.Reserve(CountAll(lists, CountBuiltins))) return false;
    for (; lists && *lists; ++lists)
        for (auto row = *lists; row->token; ++row) table.Insert(row->token, row->descriptor);
    return true;
}

bool FillOperators(TokenTable<const OperatorRow *> &table, int arity) {
    int count = 0;
    // The comparison adds 1 or 0; a row with arity 0 ends the operator list.
    for (auto row = OperatorRows(); row->arity; ++row) count += row->arity == arity;
    if (!table.Reserve(count)) return false;
    for (auto row = OperatorRows(); row->arity; ++row)
        if (row->arity == arity) table.Insert(OperatorToken(*row), row);
    return true;
}

}  // namespace

bool KeywordRegistry::Build(const HandlerFamily *const *families,
                            const BuiltinRegistration *const *functions,
                            const BuiltinRegistration *const *instructions) {
    // Module-level handlers: stable by rank, so equal ranks keep their list order.
    int n = 0;
    // One pass over all families per rank does the sorting. CommentLines is the upper bound, so a
    // rank added after it in the enumeration would never be collected.
    for (int rank = 0; rank <= static_cast<int>(ModuleItemRank::CommentLines); ++rank)
        for (auto f = families; f && *f; ++f)
            for (auto item = (*f)->moduleItems; item && item->handler; ++item)
                if (static_cast<int>(item->rank) == rank && n < kMaxModuleItems)
                    moduleItems[n++] = item->handler;
    // The array has one element more than kMaxModuleItems, so the null fits even when n is 32.
    moduleItems[n] = nullptr;
    // The chain stops at the first table that cannot be allocated, leaving the later ones empty;
    // BuildKeywordRegistry then discards the whole object.
    return FillHandlers(lineStatements, families, true) &&
           FillHandlers(statements, families, false) &&
           FillOperators(unaryOperators, 1) && FillOperators(binaryOperators, 2) &&
           FillBuiltins(builtinFunctions, functions) &&
           FillBuiltins(builtinInstructions, instructions);
}

// The two lookups differ only for a token present in both tables: here its function descriptor
// wins, in BuiltinForStatement its instruction descriptor.
const BuiltinDescriptor *KeywordRegistry::BuiltinForValue(int token) const {
    const BuiltinDescriptor *found = builtinFunctions.Find(token);
    return found ? found : builtinInstructions.Find(token);
}

const BuiltinDescriptor *KeywordRegistry::BuiltinForStatement(int token) const {
    const BuiltinDescriptor *found = builtinInstructions.Find(token);
    return found ? found : builtinFunctions.Find(token);
}

namespace {
// Owns the registry object, but not the handlers, rows and descriptors its tables point to.
KeywordRegistry *registry = nullptr;
}

bool BuildKeywordRegistry(const HandlerFamily *const *families,
                          const BuiltinRegistration *const *functions,
                          const BuiltinRegistration *const *instructions) {
    // The old registry goes first, so pointers obtained from Registry() do not survive a rebuild,
    // and after a failed one Registry() answers null.
    DestroyKeywordRegistry();
    registry = new (std::nothrow) KeywordRegistry();
    if (registry && registry->Build(families, functions, instructions)) return true;
    DestroyKeywordRegistry();
    return false;
}

void DestroyKeywordRegistry() {
    delete registry;
    // Reset so that a repeated call deletes null, which does nothing.
    registry = nullptr;
}

const KeywordRegistry *Registry() { return registry; }

}  // namespace qv
