// ReDim [Preserve], Erase, the Mid statement and Set ... = New.
#include "language/statements/arrays_objects.h"

#include <vector>

#include "core/call_out.h"
#include "engine/code_pool.h"
#include "core/condition_flags.h"
#include "core/current.h"
#include "core/raise.h"
#include "engine/text_buffer.h"
#include "values/value_stack.h"
#include "language/compiler.h"
#include "language/expression.h"
#include "language/member_binding.h"
#include "language/statements/assignment.h"
#include "language/statements/declarations.h"
#include "language/statements/procedures_scope.h"
#include "values/array_store.h"
#include "values/temporaries.h"
#include "values/value.h"
#include "values/variant_conversion.h"

namespace qv {

namespace {

bool IsScalarVariant(TypeCode type) { return !IsArrayType(type) && type == type_code::Variant; }
bool IsScalarObject(TypeCode type) { return !IsArrayType(type) && IsObjectType(type); }

// A type character written after a name must agree with the variable's element type.
bool TypeCharacterAgrees(VARTYPE typeCharacter, TypeCode type) {
    // No type character was written, so there is nothing to compare and the name agrees with a
    // variable of whatever type.
    if (typeCharacter == VT_EMPTY) return true;
    // The comparison uses the element type, so a character on the name of an array is checked
    // against what the array holds and not against the array's own type code.
    return TypeOfTypeCharacter(typeCharacter) == ElementType(type);
}

// Copies a parse-time list into the active code pool; null (error reported) when out of memory.
template <typename T>
T *PoolCopy(const std::vector<T> &items) {
    // The parser's vector dies when ParseStatement returns, while the statement needs its list
    // until Destroy, hence the copy. The owner must give Free the same byte count, items.size() *
    // sizeof(T).
    auto *copy = static_cast<T *>(Allocate(items.size() * sizeof(T)));
    if (!copy) {
        CurrentCompiler().Error(ErrorCode::OutOfMemory);
        return nullptr;
    }
    // The pool memory is raw and no constructor or destructor is run for it, so T must be a plain
    // struct or pointer. The copy is shallow: expression nodes are then reachable from both the
    // vector and the copy, and only one of them may destroy them.
    for (size_t i = 0; i < items.size(); ++i) copy[i] = items[i];
    return copy;
}

// The name of an array statement's variable, with its type character; the variable is
// looked up, never declared (null with the error reported).
VariableSymbol *ParseArrayVariable(Compiler &compiler, ErrorCode notAName, ErrorCode unknown) {
    Lexer &lexer = compiler.Lex();
    if (!IsNameToken(lexer.Current())) {
        compiler.Error(notAName);
        return nullptr;
    }
    ExpressionParser parser(lexer, BodyScope(), compiler);
    NameBuffer buffer;
    // TakeName consumes the name, so on success the lexer stands on whatever follows it: the "("
    // of a ReDim item, or the comma or line end of an Erase.
    NameToken name = TakeName(parser, buffer);
    VariableSymbol *symbol = compiler.FindVariable(buffer.text);
    // A function's result variable is refused with the same error as a name that was not found.
    if (!symbol || symbol->kind == VariableKind::Result) {
        compiler.Error(unknown);
        return nullptr;
    }
    if (!TypeCharacterAgrees(name.typeCharacter, symbol->type)) {
        compiler.Error(ErrorCode::VarAlreadyDefinedAsDifferent);
        return nullptr;
    }
    return symbol;
}

// ---- ReDim ----

struct ReDimItem {
    // The item refers to the variable but does not own it. It owns the bound expressions, of which
    // only the first `dimensions` entries of lower and upper are in use.
    VariableSymbol *variable;
    TypeCode element;          // the element type after As, 0 when none was written
    const UserTypeLayout *layout;
    int dimensions;
    ExprNode *lower[ArrayBounds::kMaxDimensions];   // null: 0
    ExprNode *upper[ArrayBounds::kMaxDimensions];
};

// Works on a half-parsed item too, because ParseReDimBounds raises `dimensions` only after both
// bounds of a dimension are stored. The ReDimItem memory itself is left to the caller.
void DestroyItem(ReDimItem &item) {
    for (int d = 0; d < item.dimensions; ++d) {
        DestroyCode(item.lower[d]);
        DestroyCode(item.upper[d]);
    }
}

// The element Variant type the variable's ReDim operation is given: 0 re-dimensions a
// typed array afresh; anything else keeps the elements (and names a Variant's new array).
VARTYPE ReDimElementType(const ReDimItem &item, bool preserve) {
    TypeCode type = item.variable->type;
    // A scalar Variant can change its element type, so the written type is passed on, or Variant
    // when no As was written. For `ReDim v(5)` element is 0, so Variant is used; a type with no
    // Variant type of its own also ends as VT_VARIANT.
    if (IsScalarVariant(type)) {
        TypeCode element = item.element ? item.element : type_code::Variant;
        VARTYPE vt = VarTypeFromTypeCode(element);
        return vt == VT_EMPTY ? static_cast<VARTYPE>(VT_VARIANT) : vt;
    }
    if (!preserve) return VT_EMPTY;
    VARTYPE vt = VarTypeFromTypeCode(ElementType(type));
    // Element types without a Variant type, such as user types, must not yield VT_EMPTY here: that
    // value is 0 and would ask for fresh elements although Preserve was written. VT_RECORD stands
    // in for them.
    return vt == VT_EMPTY ? static_cast<VARTYPE>(VT_RECORD) : vt;
}

// A Variant keeps its array's elements in any ReDim; without Preserve the statement
// promises fresh elements, so the old array goes first. A fixed array it refers to stays
// as it is (the ReDim refuses it); a locked one cannot go (10021, false).
bool DropVariantArray(Value *storage) {
    VARIANT *v = storage->VariantStorage();
    if (!v || !(V_VT(v) & VT_ARRAY)) return true;
    bool reference = V_VT(v) & VT_BYREF;
    SAFEARRAY *array = reference ? *V_ARRAYREF(v) : V_ARRAY(v);
    if (IsFixedArray(array)) return true;
    if (array && array->cLocks > 0) {
        RaiseError(ErrorCode::AllocateLargeArray);
        return false;
    }
    if (reference) storage->Erase();
    else ClearOut(v);
    return !ErrorPending();
}

// Owns the pool array of items and the bound expressions in it. Step pushes the bounds of one
// item, re-dimensions that variable, then moves to the next item, so an error in a later item
// leaves the earlier variables already re-dimensioned.
class ReDimStatement final : public Statement {
public:
    ReDimStatement(ReDimItem *items, int count, bool preserve)
        : items_(items), count_(count), preserve_(preserve) {}
    void Destroy() override {
        for (int i = 0; i < count_; ++i) DestroyItem(items_[i]);
        // The expressions are reached through the array, so they are destroyed before its memory
        // is given back. The size must match the one PoolCopy allocated.
        Free(items_, static_cast<size_t>(count_) * sizeof(ReDimItem));
        delete this;
    }
    // The state counts the actions done: for each item 2 x dimensions bounds pushed,
    // then the ReDim itself.
    bool Step(Progress &progress) override {
        for (;;) {
            if (ErrorPending()) return false;
            int action = progress.state;
            int item = 0;
            // Turns the running count into an item and an action within it. For `ReDim a(5), b(1
            // To 2, 3)` item 0 takes states 0 to 2 and item 1 takes states 3 to 7. State 5 gives 5
            // - 3 = 2 in item 1, the lower bound of its second dimension; state 8 runs past both
            // items and ends the statement.
            while (item < count_ && action > 2 * items_[item].dimensions) {
                action -= 2 * items_[item].dimensions + 1;
                ++item;
            }
            if (item == count_) return true;
            // Counted before the action runs. If a bound returns false and Step is entered again
            // later, it goes on with the next action and does not evaluate the same bound twice.
            ++progress.state;
            const ReDimItem &current = items_[item];
            // Actions 0 to 2 x dimensions - 1 are the bounds, so this number means that all of
            // them are on the stack.
            if (action == 2 * current.dimensions) {
                if (!Reallocate(current)) return false;
                continue;
            }
            // Even actions are lower bounds and odd ones upper bounds, with action / 2 as the
            // dimension: action 3 is the upper bound of dimension 1, counted from 0.
            ExprNode *bound = (action & 1) ? current.upper[action / 2] : current.lower[action / 2];
            if (!bound) {
                // An omitted lower bound still takes a stack slot, because the ReDim operation and
                // the error paths in Reallocate both count on two values for each dimension.
                if (!PushLong(0)) return false;
            } else if (!bound->Execute()) {
                return false;
            }
        }
    }
    void List(TextBuffer &out) const override {
        out.Append(TokenText(Token::ReDim));
        out.Append(L' ');
        if (preserve_) {
            out.Append(TokenText(Token::Preserve));
            out.Append(L' ');
        }
        for (int i = 0; i < count_; ++i) {
            if (i) out.Append(L", ");
            ListItem(out, items_[i]);
        }
    }
    int Keyword() const override { return static_cast<int>(Token::ReDim); }

private:
    bool Reallocate(const ReDimItem &item) {
        Value *storage = VariableStorage(item.variable);
        if (!storage) {
            // The variable's ReDim would have taken the bounds off the stack. When it is not
            // reached they have to be popped here, or 2 x dimensions values would stay behind.
            current::valueStack->Pop(2 * item.dimensions);
            return false;
        }
        // Only a scalar Variant needs this step. A typed array is asked for fresh elements through
        // the VT_EMPTY that ReDimElementType returns without Preserve.
        if (!preserve_ && IsScalarVariant(item.variable->type) && !DropVariantArray(storage)) {
            current::valueStack->Pop(2 * item.dimensions);
            return false;
        }
        storage->ReDim(item.dimensions, ReDimElementType(item, preserve_));
        return !ErrorPending();
    }

    static void ListItem(TextBuffer &out, const ReDimItem &item) {
        out.Append(item.variable->name);
        out.Append(L'(');
        for (int d = 0; d < item.dimensions; ++d) {
            if (d) out.Append(L", ");
            // A lower bound is listed only when it was written: `a(5)` comes back as `a(5)`, not
            // as `a(0 To 5)`.
            if (item.lower[d]) {
                item.lower[d]->List(out);
                out.Append(L' ');
                out.Append(TokenText(Token::To));
                out.Append(L' ');
            }
            item.upper[d]->List(out);
        }
        out.Append(L')');
        if (item.element) {
            out.Append(L' ');
            out.Append(TokenText(Token::As));
            out.Append(L' ');
            ListTypeName(out, item.element, item.layout);
        }
    }

    ReDimItem *items_;
    int count_;
    bool preserve_;
};

// A declared dynamic array, or a Variant or object scalar.
bool CanReDim(const VariableSymbol &variable) {
    // An array symbol with a positive dimension count was declared with bounds and is fixed; zero
    // or less marks a dynamic one.
    if (IsArrayType(variable.type)) return variable.bounds.dimensions <= 0;
    return IsScalarVariant(variable.type) || IsScalarObject(variable.type);
}

// (bounds) [As type] after the item's name; false after an error (reported).
bool ParseReDimBounds(Compiler &compiler, ReDimItem &item, bool preserve) {
    Lexer &lexer = compiler.Lex();
    if (!lexer.Expect(Token::LeftParen)) return false;
    ExpressionParser parser(lexer, BodyScope(), compiler);
    do {
        // Tested before another bound is parsed, so the index into lower and upper stays below
        // kMaxDimensions.
        if (item.dimensions == ArrayBounds::kMaxDimensions) {
            compiler.Error(ErrorCode::TooManyDimensionsMoreThan);
            return false;
        }
        // Whether an expression is a lower or an upper bound shows only after it has been read. In
        // `1 To 5` the 1 is first taken as the upper bound, then moved to lower when To follows,
        // and 5 becomes the upper bound.
        ExprNode *upper = parser.ParseExpressionOfType(type_code::Long);
        if (!upper) return false;
        ExprNode *lower = nullptr;
        if (lexer.Accept(Token::To)) {
            lower = upper;
            upper = parser.ParseExpressionOfType(type_code::Long);
            if (!upper) {
                // This lower bound is not in the item yet, so the caller's DestroyItem would not
                // reach it.
                DestroyCode(lower);
                return false;
            }
        }
        item.lower[item.dimensions] = lower;
        item.upper[item.dimensions] = upper;
        // Raised last, once both entries are filled; DestroyItem relies on that.
        ++item.dimensions;
    } while (lexer.Accept(Token::Comma));
    if (!lexer.Expect(Token::RightParen)) return false;
    if (!lexer.Accept(Token::As)) return true;
    item.element = ParseTypeName(false, &item.layout);
    // A bad type name is noticed through the lexer's error state, not through the type code that
    // came back.
    if (lexer.LineHasError()) return false;
    TypeCode type = item.variable->type;
    // Only a Variant without Preserve may pick a new element type. `ReDim v(5) As Long` is
    // accepted for a Variant v, but `ReDim Preserve v(5) As Long` is refused, because there the
    // type must be Variant. A typed array may only repeat its own element type.
    bool free = IsScalarVariant(type) && !preserve;
    TypeCode current = IsScalarVariant(type) ? type_code::Variant : ElementType(type);
    if (!free && item.element != current) {
        compiler.Error(ErrorCode::VarAlreadyDefinedAsDifferent);
        return false;
    }
    return true;
}

// ReDim [Preserve] name(bounds) [As type] [, ...]
class ReDimHandler final : public KeywordHandler {
public:
    int Keyword() const override { return static_cast<int>(Token::ReDim); }
    Statement *ParseStatement() const override {
        Compiler &compiler = CurrentCompiler();
        Lexer &lexer = compiler.Lex();
        bool preserve = lexer.Accept(Token::Preserve);
        std::vector<ReDimItem> items;
        bool ok = true;
        do {
            // Zeroed, so that dimensions is 0, element means "no As" and the layout is null before
            // anything is parsed.
            ReDimItem item = {};
            item.variable = ParseArrayVariable(compiler, ErrorCode::ExpectingVarName,
                                               ErrorCode::ExpectingDynamicArrayVar);
            if (item.variable && !CanReDim(*item.variable)) {
                compiler.Error(ErrorCode::ExpectingDynamicArrayVar);
                // Clearing the variable makes the next lines skip the bounds, leave the item out
                // of the list and end the loop.
                item.variable = nullptr;
            }
            ok = item.variable && ParseReDimBounds(compiler, item, preserve);
            // Added even when its bounds failed to parse, so that the cleanup below destroys the
            // expressions read so far.
            if (item.variable) items.push_back(item);
        } while (ok && lexer.Accept(Token::Comma));
        ReDimItem *copy = ok ? PoolCopy(items) : nullptr;
        Statement *statement = copy ? new ReDimStatement(copy, static_cast<int>(items.size()), preserve)
                                    : nullptr;
        // Without a statement the vector still owns the expressions and destroys them once; Free
        // releases only the shallow copy. PoolCopy has already reported its own failure, so out of
        // memory is reported here only when the copy exists.
        if (!statement) {
            if (copy) {
                compiler.Error(ErrorCode::OutOfMemory);
                Free(copy, items.size() * sizeof(ReDimItem));
            }
            for (ReDimItem &item : items) DestroyItem(item);
        }
        return statement;
    }
};

// ---- Erase ----

class EraseStatement final : public Statement {
public:
    // Takes over the pool array of pointers; the symbols themselves belong to someone else and are
    // not destroyed with the statement.
    EraseStatement(VariableSymbol **variables, int count) : variables_(variables), count_(count) {}
    void Destroy() override {
        Free(variables_, static_cast<size_t>(count_) * sizeof(VariableSymbol *));
        delete this;
    }
    // There are no expressions to evaluate, so no progress is kept and one call handles the whole
    // list. If `Erase a, b` fails on b, a stays erased.
    bool Step(Progress &) override {
        for (int i = 0; i < count_; ++i) {
            Value *storage = VariableStorage(variables_[i]);
            if (!storage) return false;
            storage->Erase();
            if (ErrorPending()) return false;
        }
        return true;
    }
    void List(TextBuffer &out) const override {
        out.Append(TokenText(Token::Erase));
        out.Append(L' ');
        for (int i = 0; i < count_; ++i) {
            if (i) out.Append(L", ");
            out.Append(variables_[i]->name);
        }
    }
    int Keyword() const override { return static_cast<int>(Token::Erase); }

private:
    VariableSymbol **variables_;
    int count_;
};

// Erase name [, name]...
class EraseHandler final : public KeywordHandler {
public:
    int Keyword() const override { return static_cast<int>(Token::Erase); }
    Statement *ParseStatement() const override {
        Compiler &compiler = CurrentCompiler();
        Lexer &lexer = compiler.Lex();
        std::vector<VariableSymbol *> variables;
        do {
            VariableSymbol *variable =
                ParseArrayVariable(compiler, ErrorCode::ExpectingArrayVar, ErrorCode::ExpectingArrayVar);
            if (!variable) return nullptr;
            // Fixed and dynamic arrays both pass, as does a scalar Variant. An object scalar,
            // which ReDim accepts, is refused here.
            if (!IsArrayType(variable->type) && !IsScalarVariant(variable->type)) {
                compiler.Error(ErrorCode::ExpectingArrayVar);
                return nullptr;
            }
            variables.push_back(variable);
        } while (lexer.Accept(Token::Comma));
        VariableSymbol **copy = PoolCopy(variables);
        if (!copy) return nullptr;
        Statement *statement = new EraseStatement(copy, static_cast<int>(variables.size()));
        if (!statement) {
            compiler.Error(ErrorCode::OutOfMemory);
            // No statement took over the array, so it is released with the size PoolCopy used.
            Free(copy, variables.size() * sizeof(VariableSymbol *));
        }
        return statement;
    }
};

// ---- Mid ----

// The ValueStack during the run: the variable lowest, then start, [length,] text.
class MidStatement final : public Statement {
public:
    // Takes over the four expressions. A null length means that none was written, and Step, List
    // and Replace all test for it.
    MidStatement(ExprNode *variable, ExprNode *start, ExprNode *length, ExprNode *text)
        : parts_{variable, start, length, text} {}
    void Destroy() override {
        for (ExprNode *part : parts_) DestroyCode(part);
        delete this;
    }
    bool Step(Progress &progress) override {
        while (progress.state < kParts) {
            if (ErrorPending()) return false;
            // The state is the index of the next part and moves on before the part runs, so a Step
            // entered again does not push a part twice. A missing length is skipped and leaves no
            // slot on the stack.
            ExprNode *part = parts_[progress.state++];
            if (part && !part->Execute()) return false;
        }
        if (ErrorPending()) return false;
        Replace();
        return StepFinished();
    }
    void List(TextBuffer &out) const override {
        out.Append(TokenText(Token::Mid));
        // The `$` is listed whether or not the source had it, because the handler does not record
        // it.
        out.Append(L"$(");
        parts_[0]->List(out);
        out.Append(L',');
        parts_[1]->List(out);
        if (parts_[2]) {
            out.Append(L", ");
            parts_[2]->List(out);
        }
        out.Append(L") = ");
        parts_[3]->List(out);
    }
    int Keyword() const override { return static_cast<int>(Token::Mid); }

private:
    static constexpr int kParts = 4;

    void Replace() {
        ValueStack *values = current::valueStack;
        // The depth of each value depends on the length. With it the variable is 4 deep, start 3
        // and length 2; without it the variable is 3 deep and start 2. The text is on top in both
        // cases.
        int pushed = parts_[2] ? 4 : 3;
        Value *target = values->Top(pushed);
        long start = values->Top(pushed - 1)->GetLong();
        long length = parts_[2] ? values->Top(2)->GetLong() : -1;
        BSTR text = ErrorPending() ? nullptr : values->Top()->GetString(true);
        // Positions count from 1, so a start of 0 or below is an error.
        if (!ErrorPending() && start < 1) RaiseError(ErrorCode::StringIndexMustGreaterThan);
        if (ErrorPending()) {
            // The text has not been handed to StoreMid on this path, so it is freed here.
            // SysFreeString accepts the null left by an earlier error.
            SysFreeString(text);
            values->Pop(pushed);
            return;
        }
        long available = static_cast<long>(SysStringLen(text));
        // With the text "abc" an omitted length gives 3, a length of 10 is cut to 3, 2 stays 2,
        // and a negative length gives 0. The test is on parts_[2], so a written -1 is not mistaken
        // for an omitted length.
        long count = !parts_[2] || length > available ? available : (length < 0 ? 0 : length);
        target->StoreMid(text, start, count);
        values->Pop(pushed);
    }

    ExprNode *parts_[kParts];
};

// The variable of a Mid statement: a simple String (or fixed-length String) variable.
ExprNode *ParseMidVariable(Compiler &compiler) {
    Lexer &lexer = compiler.Lex();
    if (!IsNameToken(lexer.Current())) {
        compiler.Error(ErrorCode::ExpectingVarExpression);
        return nullptr;
    }
    ExpressionParser parser(lexer, BodyScope(), compiler);
    NameBuffer buffer;
    NameToken name = TakeName(parser, buffer);
    Compiler::ValueName found = compiler.FindValueName(buffer.text);
    if (found.constant) {
        compiler.Error(ErrorCode::ExpectingVarExpression);
        return nullptr;
    }
    bool parenthesis = lexer.Current() == Token::LeftParen;
    VariableSymbol *symbol = found.variable;
    if (!symbol) symbol = compiler.UndeclaredVariable(buffer.text, name.typeCharacter, parenthesis);
    if (!symbol) return nullptr;
    TypeCode type = symbol->type;
    if (parenthesis || IsArrayType(type) || IsUserType(type)) {
        compiler.Error(ErrorCode::ExpectingSimpleVarExpression);
        return nullptr;
    }
    if (type != type_code::String && !IsFixedStringType(type)) {
        compiler.Error(ErrorCode::ExpectingScalarStringVar);
        return nullptr;
    }
    if (!TypeCharacterAgrees(name.typeCharacter, type)) {
        compiler.Error(ErrorCode::VarAlreadyDefinedAsDifferent);
        return nullptr;
    }
    ExprNode *node = VariableNode::Create(symbol);
    if (!node) compiler.Error(ErrorCode::OutOfMemory);
    return node;
}

// Mid[$](variable, start[, length]) = text
class MidHandler final : public KeywordHandler {
public:
    int Keyword() const override { return static_cast<int>(Token::Mid); }
    Statement *ParseStatement() const override {
        Compiler &compiler = CurrentCompiler();
        Lexer &lexer = compiler.Lex();
        // The character stands directly after the keyword, as in `Mid$(`. Nothing or the String
        // character is accepted.
        VARTYPE character = lexer.TakeTypeCharacter();
        if (character != VT_EMPTY && character != VT_BSTR) {
            compiler.Error(ErrorCode::TypeMismatch);
            return nullptr;
        }
        if (!lexer.Expect(Token::LeftParen)) return nullptr;
        ExpressionParser parser(lexer, BodyScope(), compiler);
        // All four start as null, so the cleanup can run over the whole array wherever parsing
        // stopped.
        ExprNode *parts[4] = {};
        // Each step runs only if the one before succeeded, so the first failure ends the parse and
        // the tokens after it are left alone.
        bool ok = (parts[0] = ParseMidVariable(compiler)) && lexer.Expect(Token::Comma) &&
                  (parts[1] = parser.ParseExpressionOfType(type_code::Long));
        if (ok && lexer.Accept(Token::Comma)) ok = (parts[2] = parser.ParseExpressionOfType(type_code::Long));
        ok = ok && lexer.Expect(Token::RightParen) && lexer.Expect(Token::Equal) &&
             (parts[3] = parser.ParseExpressionOfType(type_code::String));
        Statement *statement = ok ? new MidStatement(parts[0], parts[1], parts[2], parts[3]) : nullptr;
        if (!statement) {
            // With ok set the only thing that failed is the allocation. A parse failure is not
            // reported a second time here.
            if (ok) compiler.Error(ErrorCode::OutOfMemory);
            for (ExprNode *part : parts) DestroyCode(part);
        }
        return statement;
    }
};

// The handlers have no fields, so one constant object of each serves every statement parsed.
const ReDimHandler kReDimHandler;
const EraseHandler kEraseHandler;
const MidHandler kMidHandler;

// The registry keys handlers by token, so the order of the list is free.
const KeywordHandler *const kArrayStatements[] = {&kReDimHandler, &kEraseHandler, &kMidHandler, nullptr};

}  // namespace

// ---- Set target = New class ----

namespace {

// New class: a new object of the class, made by its type information, as the value
// of a Set. The class's entry lives as long as the context, so only its code is kept.
class NewObjectNode final : public ExprNode {
public:
    NewObjectNode(TypeCode classCode, BSTR name) : classCode_(classCode), name_(name) {}
    void Destroy() override {
        SysFreeString(name_);
        delete this;
    }
    bool Step(Progress &) override {
        IDispatch *object = Create();
        Value *pushed = PushObject(object, classCode_);
        ReleaseOut(object);
        return pushed && StepFinished();
    }
    void List(TextBuffer &out) const override {
        out.Append(TokenText(Token::New));
        out.Append(L' ');
        out.Append(name_);
    }
    TypeCode TypeOf() const override { return classCode_; }
    int ElementClass() const override { return kOperandElement; }

private:
    // The object's IDispatch, referenced; null (10092 raised) when the server made none.
    IDispatch *Create() const {
        ITypeInfo *type = ClassTypeInfo(classCode_);
        IDispatch *object = nullptr;
        HRESULT hr = E_FAIL;
        if (type) {
            CallOut out;
            IUnknown *unknown = nullptr;
            hr = type->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void **>(&unknown));
            if (SUCCEEDED(hr) && !unknown) hr = E_FAIL;
            if (SUCCEEDED(hr)) hr = out.QueryInterface(unknown, IID_IDispatch, reinterpret_cast<void **>(&object));
            if (unknown) out.Release(unknown);
            out.Release(type);
        }
        if (SUCCEEDED(hr) && object) return object;
        ReleaseOut(object);
        RaiseError(ErrorCode::OLEAutomationServerCannotCreate);
        return nullptr;
    }

    TypeCode classCode_;
    BSTR name_;
};

}  // namespace

Statement *ParseObjectCreation(ExpressionParser &parser, ExprNode *target) {
    Compiler &compiler = CurrentCompiler();
    Lexer &lexer = parser.Tokens();
    lexer.Advance();
    TypeCode classCode = IsNameToken(lexer.Current()) ? ObjectClassByName(lexer.Text()) : 0;
    ErrorCode error = ErrorCode::None;
    if (!classCode) error = ErrorCode::ExpectingSpecificObjectType;
    else if (!IsCompatible(classCode, target->TypeOf())) error = ErrorCode::TypeMismatch;
    BSTR name = error == ErrorCode::None ? SysAllocString(lexer.Text()) : nullptr;
    if (error == ErrorCode::None && !name) error = ErrorCode::OutOfMemory;
    if (error != ErrorCode::None) {
        compiler.Error(error);
        DestroyCode(target);
        return nullptr;
    }
    lexer.Advance();
    ExprNode *value = new NewObjectNode(classCode, name);
    if (!value) {
        SysFreeString(name);
        DestroyCode(target);
        compiler.Error(ErrorCode::OutOfMemory);
        return nullptr;
    }
    Statement *statement = AssignmentStatement::Create(target, value, AssignMode::Set);
    if (!statement) compiler.Error(ErrorCode::OutOfMemory);
    return statement;
}

const HandlerFamily kArraysObjectsFamily = {nullptr, nullptr, kArrayStatements};

}  // namespace qv
