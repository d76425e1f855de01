// The body scope: variables, constants, procedures and implicit variables as the
// expressions of a procedure body see them, with the variable and index elements.
#include "language/statements/procedures_scope.h"
#include "language/call_binding.h"
#include "language/statements/dialogs.h"

#include <wchar.h>

#include <new>
#include <string>
#include <vector>

#include "language/builtin_call.h"
#include "core/call_out.h"
#include "core/condition_flags.h"
#include "engine/constant_node.h"
#include "core/current.h"
#include "engine/declare.h"
#include "engine/frame.h"
#include "core/raise.h"
#include "engine/text_buffer.h"
#include "values/value_stack.h"
#include "language/compiler.h"
#include "language/evaluator_property.h"
#include "language/expression.h"
#include "language/expression_user_type.h"
#include "language/member_call.h"
#include "language/statements/declarations.h"
#include "language/statements/jumps.h"
#include "language/statements/procedures.h"
#include "language/extensions.h"
#include "core/engine_context.h"
#include "values/temporaries.h"
#include "values/value.h"

namespace qv {

// ---- Variable elements. ----

Value *VariableStorage(VariableSymbol *symbol) {
    // Storage of module and static variables is created at first use. Any other kind must already
    // have storage when its element runs; without it a type mismatch is raised and null returned,
    // which the callers test before pushing.
    if (!symbol->storage && (symbol->kind == VariableKind::Module || symbol->kind == VariableKind::Static))
        symbol->storage = CreateVariableStorage(symbol, true);
    if (!symbol->storage) RaiseError(ErrorCode::TypeMismatch);
    return static_cast<Value *>(symbol->storage);
}

VariableNode *VariableNode::Create(qv::VariableSymbol *symbol) { return new VariableNode(symbol); }

// A by-reference parameter may be an alias of an argument temporary or of a reference
// (an array or user-type element); either is on the ValueStack only once (popping
// destroys it), so it is pushed as another reference to the same storage.
bool PushStorage(Value *storage) {
    if (!storage->InArena()) return current::valueStack->Push(storage);
    if (storage->StorageKind() != StorageKind::Temporary) return storage->MakeRef() != nullptr;
    VARIANT *variant = storage->VariantStorage();
    if (!variant) return storage->MakeRef() != nullptr;
    Value *holder = PushDefault(type_code::Variant);
    if (!holder) return false;
    VARIANT *reference = holder->VariantStorage();
    // A reference is copied as it is (it owns nothing): a by-reference Variant must never
    // point at another reference.
    if (variant->vt & VT_BYREF) {
        *reference = *variant;
        return true;
    }
    reference->vt = VT_VARIANT | VT_BYREF;
    reference->pvarVal = variant;
    return true;
}

bool VariableNode::Execute() {
    Value *storage = VariableStorage(symbol_);
    return storage && PushStorage(storage);
}

// Pushing a variable takes a single step, so no progress has to be remembered.
bool VariableNode::Step(Progress &) { return Execute(); }

void VariableNode::List(TextBuffer &out) const { out.Append(symbol_->name); }

TypeCode VariableNode::TypeOf() const { return symbol_->type; }

namespace {

// An array variable with its indexes: pushes the array's storage, the indexes, and
// reads the element (a reference to it, for storage).
class IndexNode final : public ExprNode {
public:
    static IndexNode *Create(qv::VariableSymbol *symbol, std::vector<ExprNode *> &indexes) {
        auto **copy = static_cast<ExprNode **>(Allocate(indexes.size() * sizeof(ExprNode *)));
        if (!copy) return nullptr;
        for (size_t i = 0; i < indexes.size(); ++i) copy[i] = indexes[i];
        IndexNode *node = new IndexNode(symbol, copy, static_cast<uint32_t>(indexes.size()));
        if (!node) Free(copy, indexes.size() * sizeof(ExprNode *));
        return node;
    }
    void Destroy() override {
        for (uint32_t i = count_; i-- > 0;) DestroyCode(indexes_[i]);
        Free(indexes_, count_ * sizeof(ExprNode *));
        delete this;
    }
    // State: 0 push the array; 1 + i evaluate index i; 1 + n read the element.
    bool Step(Progress &progress) override {
        if (progress.state == kStateStart) {
            Value *storage = VariableStorage(symbol_);
            if (!storage || !PushStorage(storage)) return false;
            progress.state = 1;
        }
        while (static_cast<uint32_t>(progress.state) <= count_) {
            ExprNode *index = indexes_[progress.state - 1];
            ++progress.state;
            if (!index->Execute()) return false;
        }
        Value *variable = current::valueStack->Top(count_ + 1);
        // A Variant holding an object is assigned through the object's default member.
        if (assignTarget_ && variable->IsObject() && !variable->IsArray()) return PushDefaultMember();
        variable->Index(static_cast<int>(count_), kIndexRead);
        return StepFinished();
    }
    void MarkAssignmentTarget() override { assignTarget_ = symbol_->type == type_code::Variant; }
    qv::VariableSymbol *IndexedArray(ExprNode *const **indexes, uint32_t *count) const override {
        if (!IsArrayType(symbol_->type)) return nullptr;
        *indexes = indexes_;
        *count = count_;
        return symbol_;
    }
    void List(TextBuffer &out) const override {
        out.Append(symbol_->name);
        out.Append(L'(');
        for (uint32_t i = 0; i < count_; ++i) {
            if (i) out.Append(L", ");
            indexes_[i]->List(out);
        }
        out.Append(L')');
    }
    TypeCode TypeOf() const override { return ElementType(symbol_->type); }
    int ElementClass() const override { return kOperandElement; }

private:
    IndexNode(qv::VariableSymbol *symbol, ExprNode **indexes, uint32_t count)
        : symbol_(symbol), indexes_(indexes), count_(count) {}
    // The object and the indexes become a reference to its default member, which the
    // assignment puts into.
    bool PushDefaultMember() const {
        auto *call = new (std::nothrow) MemberCall;
        if (!call) {
            current::valueStack->Pop(count_ + 1);
            RaiseError(ErrorCode::OutOfMemory);
            return false;
        }
        return PushPropertyReference(static_cast<int>(count_), std::wstring(), call) && StepFinished();
    }
    qv::VariableSymbol *symbol_;
    ExprNode **indexes_;
    uint32_t count_;
    bool assignTarget_ = false;
};

// Makes a null-terminated copy, because a NameToken is a pointer with a length and the compiler's
// lookups take terminated text.
std::wstring NameText(const NameToken &name) { return std::wstring(name.text, static_cast<size_t>(name.length)); }

ExprNode *IndexedVariableElement(ExpressionParser &parser, VariableSymbol *symbol);

// The variable element at a name, followed by its user-defined type elements (p.x,
// a(1).name) when "." follows a value of such a type.
ExprNode *VariableElement(ExpressionParser &parser, VariableSymbol *symbol) {
    // Indexes are parsed before the ".", so a(1).name first becomes an element and then a field of
    // it. A "." after a value that is not of a user-defined type stays unread.
    ExprNode *node = IndexedVariableElement(parser, symbol);
    if (!node || !symbol->layout || !IsUserType(node->TypeOf())) return node;
    if (parser.Tokens().Current() != Token::Dot) return node;
    return ParseUserTypeElements(parser, node, symbol->layout);
}

// The variable element at a name: indexes follow an array variable, or a Variant that
// may hold an array (ReDim v(n)), when "(" does.
ExprNode *IndexedVariableElement(ExpressionParser &parser, VariableSymbol *symbol) {
    Lexer &lexer = parser.Tokens();
    // Whether a Variant holds an array is known only at run time, so its parentheses are taken as
    // indexes here. For a variable n As Long the "(" is not consumed, and the plain variable is
    // returned.
    bool indexable = IsArrayType(symbol->type) || symbol->type == type_code::Variant;
    if (!indexable || lexer.Current() != Token::LeftParen) {
        ExprNode *node = VariableNode::Create(symbol);
        if (!node) parser.Report(ErrorCode::OutOfMemory);
        return node;
    }
    lexer.Advance();
    std::vector<ExprNode *> indexes;
    do {
        ExprNode *index = parser.ParseExpression(true);
        if (!index) {
            for (ExprNode *i : indexes) DestroyCode(i);
            return nullptr;
        }
        indexes.push_back(index);
    } while (lexer.Accept(Token::Comma));
    // Until an IndexNode exists nobody else owns the parsed indexes, so each failure path destroys
    // them itself.
    if (!lexer.Expect(Token::RightParen)) {
        for (ExprNode *i : indexes) DestroyCode(i);
        return nullptr;
    }
    ExprNode *node = IndexNode::Create(symbol, indexes);
    if (!node) parser.Report(ErrorCode::OutOfMemory);
    return node;
}

class ProcedureBodyScope final : public ExpressionScope {
public:
    Lookup Variable(ExpressionParser &parser, const NameToken &name, ExprNode **factor) override {
        Compiler &compiler = CurrentCompiler();
        std::wstring text = NameText(name);
        Compiler::ValueName found = compiler.FindValueName(text.c_str());
        if (ConstantSymbol *constant = found.constant) {
            *factor = ConstantNode::Create(constant->type, constant->value);
            return *factor ? Lookup::Found : Lookup::Failed;
        }
        VariableSymbol *symbol = found.variable;
        // Inside a Function its own name calls it.
        if (!symbol || symbol->kind == VariableKind::Result) return Lookup::NotFound;
        TypeCode typed = TypeOfTypeCharacter(name.typeCharacter);
        if (typed && typed != ElementType(symbol->type)) {
            parser.Report(ErrorCode::VarAlreadyDefinedAsDifferent);
            return Lookup::Failed;
        }
        *factor = VariableElement(parser, symbol);
        return *factor ? Lookup::Found : Lookup::Failed;
    }
    Lookup DialogCall(ExpressionParser &parser, ExprNode **factor) override {
        return ParseDialogFactor(parser, factor);
    }
    Lookup Procedure(ExpressionParser &parser, const NameToken &name, ExprNode **factor) override {
        Compiler &compiler = CurrentCompiler();
        std::wstring text = NameText(name);
        ProcedureSymbol *symbol = compiler.FindProcedure(text.c_str());
        if (!symbol) {
            Lookup declared = DeclaredCall(parser, text.c_str(), factor);
            if (declared != Lookup::NotFound) return declared;
            return ParseBuiltinFactor(parser, name, factor);
        }
        qv::Procedure *procedure = AsProcedure(symbol);
        // A property's value is its Get, wherever its Let or Set was defined.
        if (procedure->IsProperty() && !procedure->ReturnsValue())
            if (qv::Procedure *get = PropertyCounterpart(*procedure, 0)) procedure = get;
        if (!procedure->ReturnsValue()) {
            parser.Report(ErrorCode::SubsCannotUsedInExpressions);
            return Lookup::Failed;
        }
        TypeCode typed = TypeOfTypeCharacter(name.typeCharacter);
        if (typed && typed != procedure->resultType) {
            parser.Report(ErrorCode::FunctionDefinedWithDifferentValue);
            return Lookup::Failed;
        }
        *factor = ParseCall(parser, procedure, CallParentheses::Value);
        return *factor ? Lookup::Found : Lookup::Failed;
    }
    Lookup WithMember(ExpressionParser &parser, ExprNode **factor) override {
        return ParseWithMember(parser, MemberContext::Value, factor);
    }
    Lookup GlobalObject(ExpressionParser &parser, const NameToken &name, ExprNode **factor) override {
        return ParseExtensionName(parser, name, MemberContext::Value, factor);
    }
    Lookup ImplicitVariable(ExpressionParser &parser, const NameToken &name, ExprNode **factor) override {
        Compiler &compiler = CurrentCompiler();
        std::wstring text = NameText(name);
        bool parenthesis = parser.Tokens().Current() == Token::LeftParen;
        VariableSymbol *symbol = compiler.UndeclaredVariable(text.c_str(), name.typeCharacter, parenthesis);
        if (!symbol) return Lookup::Failed;
        *factor = VariableNode::Create(symbol);
        return *factor ? Lookup::Found : Lookup::Failed;
    }

    // Applies the same rule as for module procedures: without a result it cannot stand in an
    // expression. NotFound lets the Procedure lookup go on to the builtins.
    static Lookup DeclaredCall(ExpressionParser &parser, const wchar_t *name, ExprNode **factor) {
        DeclaredProcedure *declared = FindDeclared(CurrentCompiler().Module(), name);
        if (!declared) return Lookup::NotFound;
        if (!declared->ReturnsValue()) {
            parser.Report(ErrorCode::SubsCannotUsedInExpressions);
            return Lookup::Failed;
        }
        *factor = ParseCall(parser, declared, CallParentheses::Value);
        return *factor ? Lookup::Found : Lookup::Failed;
    }

    static ExprNode *ParseCall(ExpressionParser &parser, const Callee *callee, CallParentheses parentheses) {
        int count = callee->ParameterCount();
        ArgumentSlots slots(count);
        if (!slots.Made()) {
            parser.Report(ErrorCode::OutOfMemory);
            return nullptr;
        }
        if (!ParseArguments(parser, callee, slots.Data(), parentheses)) return nullptr;
        CallNode *call = MakeCall(callee, slots.Data(), static_cast<uint32_t>(count));
        if (!call) parser.Report(ErrorCode::OutOfMemory);
        return call;
    }
};

ProcedureBodyScope bodyScope;

}  // namespace

ExpressionScope &BodyScope() { return bodyScope; }

// ---- Extensions and With members. ----

namespace {

// An extension object as the start of a member chain. It keeps its own reference, since
// compiled code may outlive the context's extension list while the context goes down.
class ExtensionObjectNode final : public ExprNode {
public:
    ExtensionObjectNode(IDispatch *object, BSTR name, bool listed, TypeCode type)
        : object_(object), name_(name), listed_(listed), type_(type) {
        object_->AddRef();
    }
    void Destroy() override {
        ReleaseOut(object_);
        delete this;
    }
    bool Step(Progress &) override { return PushObject(object_) != nullptr && !ConditionPending(); }
    // An unqualified extension's member lists without the object.
    void List(TextBuffer &out) const override {
        if (listed_) out.Append(name_);
    }
    // The class of the extension's entry, whose members bind at compile time.
    TypeCode TypeOf() const override { return type_; }
    int ElementClass() const override { return kOperandElement; }

private:
    IDispatch *object_;
    BSTR name_;     // the extension's, which lives as long as the context
    bool listed_;
    TypeCode type_;
};

// What may follow an extension object: a member, a `!` name, or arguments of its default
// member.
bool StartsChain(Token token) {
    return token == Token::Dot || token == Token::Bang || token == Token::LeftParen;
}

// Out of memory is reported only when the parser has no error yet, so that a failed member parse
// keeps its own message. factor is set even on failure, to null.
Lookup Built(ExpressionParser &parser, ExprNode *node, ExprNode **factor) {
    if (!node && !parser.Failed()) parser.Report(ErrorCode::OutOfMemory);
    *factor = node;
    return node ? Lookup::Found : Lookup::Failed;
}

}  // namespace

Lookup ParseExtensionName(ExpressionParser &parser, const NameToken &name, MemberContext context,
                          ExprNode **factor) {
    EngineContext *macroContext = current::context;
    if (!macroContext || !macroContext->extensions) return Lookup::NotFound;
    std::wstring text = NameText(name);
    Token next = parser.Tokens().Current();
    std::wstring member;
    const Extension *extension = macroContext->extensions->Answering(text, &member);
    if (!extension) return Lookup::NotFound;
    if (extension->qualified) {
        // A statement cannot be the object alone.
        bool chain = StartsChain(next) || parser.PendingBang();
        if (context == MemberContext::Call && !chain) return Lookup::NotFound;
        ExprNode *object = new ExtensionObjectNode(extension->object, extension->name, true, extension->typeCode);
        if (!object || !chain) return Built(parser, object, factor);
        return Built(parser, ParseMemberAccess(parser, object, context), factor);
    }
    ExprNode *object = new ExtensionObjectNode(extension->object, extension->name, false, extension->typeCode);
    if (!object) return Built(parser, nullptr, factor);
    return Built(parser,
                 ParseMemberAccessFrom(parser, object, member.c_str(), static_cast<int>(member.size()),
                                       context),
                 factor);
}

// The object comes from the compiler instead of a name in the source; from there on the member is
// parsed as after any other object.
Lookup ParseWithMember(ExpressionParser &parser, MemberContext context, ExprNode **factor) {
    ExprNode *object = MakeWithObjectElement(CurrentCompiler());
    if (!object) return Lookup::Failed;
    return Built(parser, ParseMemberAccess(parser, object, context), factor);
}

// Null has two meanings: there is no variable of that name, or its indexes or fields could not be
// parsed. Constants are not considered, so they never become a target.
ExprNode *ParseVariableTarget(ExpressionParser &parser, const NameToken &name) {
    Compiler &compiler = CurrentCompiler();
    std::wstring text = NameText(name);
    VariableSymbol *symbol = compiler.FindVariable(text.c_str());
    if (!symbol) return nullptr;
    return VariableElement(parser, symbol);
}

// The text is copied into the caller's buffer because Advance moves the lexer on to another token.
// The returned name points into that buffer, which must therefore live as long as the name.
NameToken TakeName(ExpressionParser &parser, NameBuffer &buffer) {
    Lexer &lexer = parser.Tokens();
    NameToken name;
    name.token = lexer.Current();
    int length = lexer.TextLength();
    // A name that would fill the buffer is cut to one character less than its size, which leaves
    // room for the closing null.
    if (length >= static_cast<int>(sizeof buffer.text / sizeof buffer.text[0]))
        length = static_cast<int>(sizeof buffer.text / sizeof buffer.text[0]) - 1;
    wmemcpy(buffer.text, lexer.Text(), static_cast<size_t>(length));
    buffer.text[length] = 0;
    name.text = buffer.text;
    name.length = length;
    // Text, token and column all belong to the name and must be read before Advance; the suffix
    // follows the name and can be read only after it.
    name.column = lexer.Column();
    lexer.Advance();
    parser.TakeNameSuffix(name);
    return name;
}

}  // namespace qv
