// Assignments (implicit Let, Let, Set, LSet, RSet) and the statement that starts with a
// name: an assignment to a variable or property, or a call of a Sub.
#include "language/statements/assignment.h"

#include <string>
#include <vector>

#include "language/builtin_call.h"
#include "engine/call.h"
#include "language/call_binding.h"
#include "core/condition_flags.h"
#include "core/current.h"
#include "engine/declare.h"
#include "engine/text_buffer.h"
#include "values/value_stack.h"
#include "language/compiler.h"
#include "language/expression.h"
#include "language/statements/arrays_objects.h"
#include "language/statements/calls_output.h"
#include "language/statements/procedures.h"
#include "language/statements/procedures_scope.h"
#include "language/typed_expression.h"
#include "values/string_append.h"
#include "values/user_type.h"
#include "values/variant_conversion.h"

namespace qv {

// ---- AssignmentStatement. ----

AssignmentStatement *AssignmentStatement::Create(ExprNode *target, ExprNode *value, AssignMode mode) {
    // Takes over both expressions whatever the outcome. When null comes back they are already
    // destroyed, so callers only report the error and must not touch them again.
    AssignmentStatement *statement = new AssignmentStatement(target, value, mode);
    if (!statement) {
        DestroyCode(target);
        DestroyCode(value);
    }
    return statement;
}

AssignmentStatement::AssignmentStatement(ExprNode *target, ExprNode *value, AssignMode mode)
    : target_(target), value_(value), mode_(mode) {
    if (mode == AssignMode::Let) numbers_ = NumberStore::Create(target, value);
}

void AssignmentStatement::Destroy() {
    if (numbers_) numbers_->Destroy();
    DestroyCode(target_);
    DestroyCode(value_);
    delete this;
}

// State: 0 evaluate the value, 1 evaluate the target, 2 assign.
bool AssignmentStatement::Step(Progress &progress) {
    if (numbers_ && progress.state == kStateStart) {
        NumberStore::Outcome outcome = numbers_->Run();
        if (outcome != NumberStore::Outcome::General) return outcome == NumberStore::Outcome::Stored;
    }
    if (progress.state == kStateStart) {
        progress.state = 1;
        if (!value_->Execute()) return false;
    }
    if (progress.state == 1) {
        progress.state = 2;
        if (ErrorPending()) return false;
        if (!target_->Execute()) return false;
    }
    ValueStack *values = current::valueStack;
    if (!ErrorPending()) Store(values->Top(1), values->Top(2));
    values->Pop(2);
    return StepFinished();
}

// A String target takes the text of any scalar with Let (the value protocol's Assign
// only copies strings into strings). User-type values have no Variant type (asking
// raises 10080), so they are told apart by their kind before it is asked.
void AssignmentStatement::Store(Value *target, Value *source) const {
    // The order of the tests matters: the user-type test must come before both VarType calls. With
    // a String variable s, `s = 5` takes the text path. A Variant target goes to Assign even while
    // it holds a string, and so does a string source or an array on either side.
    bool text = mode_ == AssignMode::Let && !((target->KindFlags() | source->KindFlags()) & kKindUserType) &&
                target->VarType() == VT_BSTR && !target->IsArray() &&
                !(target->KindFlags() & kKindVariantOrObject) && source->VarType() != VT_BSTR &&
                !source->IsArray();
    if (!text) return target->Assign(source, mode_);
    BSTR s = source->GetString(true);
    // A failed conversion leaves the target unchanged, and the string is freed here because
    // StoreString never receives it.
    if (ErrorPending()) return SysFreeString(s);
    target->StoreString(s);
}

int AssignmentStatement::Keyword() const {
    switch (mode_) {
    case AssignMode::Set: return static_cast<int>(Token::Set);
    case AssignMode::LSet: return static_cast<int>(Token::LSet);
    case AssignMode::RSet: return static_cast<int>(Token::RSet);
    // Let has no keyword of its own here, so List writes `Let a = 1` back as `a = 1`.
    default: return 0;
    }
}

void AssignmentStatement::List(TextBuffer &out) const {
    if (int keyword = Keyword()) {
        out.Append(TokenText(keyword));
        out.Append(L' ');
    }
    target_->List(out);
    out.Append(L" = ");
    value_->List(out);
}

// ---- AppendStatement. ----

namespace {

// target = target & part ...: the parts are evaluated in order, then their texts are
// appended to the variable's own text in one step, where the text has room for them.
class AppendStatement final : public Statement {
public:
    // Takes ownership of target and of the parts.
    static AppendStatement *Create(ExprNode *target, const AppendParts &parts) {
        AppendStatement *statement = new AppendStatement(target, parts);
        if (!statement) {
            DestroyCode(target);
            for (int i = 0; i < parts.count; ++i) DestroyCode(parts.parts[i]);
        }
        return statement;
    }

    void Destroy() override {
        DestroyCode(target_);
        for (int i = count_; i-- > 0;) DestroyCode(parts_[i]);
        delete this;
    }

    // State: the index of the next part, then count_ for the target, then the append.
    bool Step(Progress &progress) override {
        while (progress.state - kStateStart <= count_) {
            int index = progress.state++ - kStateStart;
            if (index > 0 && ErrorPending()) return false;
            if (!(index < count_ ? parts_[index] : target_)->Execute()) return false;
        }
        ValueStack *values = current::valueStack;
        if (!ErrorPending()) Append(values);
        values->Pop(count_ + 1);
        return StepFinished();
    }

    void List(TextBuffer &out) const override {
        target_->List(out);
        out.Append(L" = ");
        target_->List(out);
        for (int i = 0; i < count_; ++i) {
            out.Append(plus_ ? L" + " : L" & ");
            parts_[i]->List(out);
        }
    }

private:
    AppendStatement(ExprNode *target, const AppendParts &parts)
        : target_(target), count_(parts.count), plus_(parts.plus) {
        for (int i = 0; i < count_; ++i) parts_[i] = parts.parts[i];
    }

    // The parts lie below the target's storage, the first deepest.
    void Append(ValueStack *values) const {
        TextPiece pieces[AppendParts::kMaxParts];
        VARIANT scratch[AppendParts::kMaxParts];
        int read = 0;
        bool ok = true;
        for (; ok && read < count_; ++read) {
            InitVariant(&scratch[read]);
            ok = ConcatenationPiece(values->Top(count_ + 1 - read), &scratch[read], &pieces[read]);
        }
        if (ok) AppendTo(values->Top(1), pieces);
        for (int i = 0; i < read; ++i) ClearOut(&scratch[i]);
    }

    // A String parameter may refer to a fixed-length string (or another holder of text)
    // of the caller: that one takes the joined text as any assignment gives it.
    void AppendTo(Value *target, const TextPiece *pieces) const {
        if (target->KindFlags() == 0 && target->VarType() == VT_BSTR && target->Address()) {
            AppendPieces(static_cast<BSTR *>(target->Address()), pieces, count_);
            return;
        }
        BSTR text = target->GetString(true);
        if (!ErrorPending() && AppendPieces(&text, pieces, count_)) return target->StoreString(text);
        SysFreeString(text);
    }

    ExprNode *target_;
    ExprNode *parts_[AppendParts::kMaxParts];
    int count_;
    bool plus_;
};

// The value of a Let to a String variable, split when it appends to the variable.
Statement *AssignString(ExpressionParser &parser, ExprNode *target) {
    AppendParts append;
    ExprNode *value = parser.ParseAssignedValue(type_code::String, target->VariableSymbol(), &append);
    Statement *statement = nullptr;
    if (append.count > 0) {
        statement = AppendStatement::Create(target, append);
    } else if (value) {
        statement = AssignmentStatement::Create(target, value, AssignMode::Let);
    } else {
        DestroyCode(target);
        return nullptr;
    }
    if (!statement) CurrentCompiler().Error(ErrorCode::OutOfMemory);
    return statement;
}


Statement *Failed() { return nullptr; }

Statement *OutOfMemory() {
    CurrentCompiler().Error(ErrorCode::OutOfMemory);
    return Failed();
}

// The counterpart of a property that assigns: the Let, or with Set the Set.
Procedure *PropertyAssigner(const Procedure &found, bool set) {
    return PropertyCounterpart(found, static_cast<int>(set ? Token::Set : Token::Let));
}

// The value after "=" for a target of the given type; arrays take an array value. A
// user-type target takes only a value of its own type (10080 here, at compile time).
ExprNode *ParseValue(ExpressionParser &parser, TypeCode target) {
    if (IsArrayType(target)) return parser.ParseExpression(true);
    return parser.ParseExpressionOfType(target);
}

Statement *AssignVariable(ExpressionParser &parser, ExprNode *target, AssignMode mode) {
    Compiler &compiler = CurrentCompiler();
    Lexer &lexer = parser.Tokens();
    TypeCode type = target->TypeOf();
    VariableSymbol *symbol = target->VariableSymbol();
    if (symbol && IsArrayType(type) && symbol->bounds.dimensions > 0) {
        DestroyCode(target);
        compiler.Error(ErrorCode::NotExpectingArrayVar);
        return Failed();
    }
    if (!lexer.Accept(Token::Equal)) {
        DestroyCode(target);
        compiler.Error(ErrorCode::InvalidInstruction);
        return Failed();
    }
    if (mode == AssignMode::Set && lexer.Current() == Token::New) return ParseObjectCreation(parser, target);
    if (mode == AssignMode::Set && Category(ElementType(type)) != type_code::kVariantCategory &&
        !IsObjectType(type)) {
        DestroyCode(target);
        compiler.Error(ErrorCode::ExpectingObjectExpression);
        return Failed();
    }
    if (mode == AssignMode::Let && type == type_code::String && symbol) return AssignString(parser, target);
    ExprNode *value = ParseValue(parser, type);
    if (!value) {
        DestroyCode(target);
        return Failed();
    }
    target->MarkAssignmentTarget();
    Statement *statement = AssignmentStatement::Create(target, value, mode);
    if (!statement) compiler.Error(ErrorCode::OutOfMemory);
    return statement;
}

// A call of a procedure as a statement (no parentheses around its arguments).
Statement *CallProcedure(ExpressionParser &parser, const Callee *callee, CallParentheses parentheses,
                         int keyword) {
    int count = callee->ParameterCount();
    ArgumentSlots slots(count);
    if (!slots.Made()) return OutOfMemory();
    if (!ParseArguments(parser, callee, slots.Data(), parentheses)) return Failed();
    CallNode *call = MakeCall(callee, slots.Data(), static_cast<uint32_t>(count));
    Statement *statement = call ? CallStatement::Create(call, keyword) : nullptr;
    if (!statement) CurrentCompiler().Error(ErrorCode::OutOfMemory);
    return statement;
}

// A property Let or Set assigned: P [(indexes)] = value.
Statement *AssignPropertyTo(ExpressionParser &parser, Procedure *assigner) {
    Compiler &compiler = CurrentCompiler();
    int count = assigner->ParameterCount();
    ArgumentSlots slots(count);
    if (!slots.Made()) return OutOfMemory();
    if (!ParseArguments(parser, assigner, slots.Data(), CallParentheses::Allowed)) return Failed();
    ExprNode *value = nullptr;
    if (!parser.Tokens().Expect(Token::Equal) ||
        !(value = ParseValue(parser, assigner->ParameterType(count - 1)))) {
        for (ExprNode *slot : slots) DestroyCode(slot);
        return Failed();
    }
    slots[static_cast<size_t>(count - 1)] = value;
    CallNode *call = MakeCall(assigner, slots.Data(), static_cast<uint32_t>(count));
    Statement *statement = call ? CallStatement::Create(call, 0) : nullptr;
    if (!statement) compiler.Error(ErrorCode::OutOfMemory);
    return statement;
}

// P(indexes) = value for a Property Get P with a Let (or, with Set, a Set) of its name.
Statement *AssignProperty(ExpressionParser &parser, Procedure *get, AssignMode mode) {
    Procedure *assigner = PropertyAssigner(*get, mode == AssignMode::Set);
    if (!assigner) {
        // Tells two mistakes apart. If only the other kind of assigner exists, for example Set
        // used on a property that has just a Let, it is a type mismatch; if there is neither, the
        // property cannot be assigned at all.
        bool other = PropertyAssigner(*get, mode != AssignMode::Set) != nullptr;
        CurrentCompiler().Error(other ? ErrorCode::TypeMismatch : ErrorCode::CallProperty);
        return Failed();
    }
    return AssignPropertyTo(parser, assigner);
}

Statement *MemberStatement(ExpressionParser &parser, ExprNode *chain, AssignMode mode);

// The rest of a statement started by a function call: only a member of its result object
// may follow (10559 without one, 10510 when the result is no object).
Statement *MemberOfResult(ExpressionParser &parser, ExprNode *call, AssignMode mode) {
    Lexer &lexer = parser.Tokens();
    TypeCode type = call->TypeOf();
    bool object = !IsArrayType(type) && (Category(type) == type_code::kVariantCategory || IsObjectType(type));
    ErrorCode refused = lexer.Current() != Token::Dot ? ErrorCode::CallProperty
                        : !object                     ? ErrorCode::NotObjectReference
                                                      : ErrorCode::None;
    if (refused != ErrorCode::None) {
        DestroyCode(call);
        CurrentCompiler().Error(refused);
        return Failed();
    }
    ExprNode *chain = ParseMemberAccess(parser, call, MemberContext::Call);
    return chain ? MemberStatement(parser, chain, mode) : Failed();
}

// F(arguments).member ... as a statement: a function starts one only through a member
// of its result object.
Statement *ResultMemberStatement(ExpressionParser &parser, Procedure *procedure, AssignMode mode) {
    Compiler &compiler = CurrentCompiler();
    Lexer &lexer = parser.Tokens();
    if (lexer.Current() != Token::LeftParen && lexer.Current() != Token::Dot) {
        compiler.Error(ErrorCode::CallProperty);
        return Failed();
    }
    int count = procedure->ParameterCount();
    ArgumentSlots slots(count);
    if (!slots.Made()) return OutOfMemory();
    if (!ParseArguments(parser, procedure, slots.Data(), CallParentheses::Value)) return Failed();
    CallNode *call = MakeCall(procedure, slots.Data(), static_cast<uint32_t>(count));
    if (!call) {
        compiler.Error(ErrorCode::OutOfMemory);
        return Failed();
    }
    return MemberOfResult(parser, call, mode);
}

// Len "abc" or CStr(1) alone is refused as a user Function is; a builtin's result object
// starts a statement through a member (CreateObject(p).member).
Statement *BuiltinResultStatement(ExpressionParser &parser, const NameToken &name, AssignMode mode) {
    Lexer &lexer = parser.Tokens();
    if (lexer.Current() != Token::LeftParen && lexer.Current() != Token::Dot) {
        CurrentCompiler().Error(ErrorCode::CallProperty);
        return Failed();
    }
    ExprNode *call = nullptr;
    if (ParseBuiltinFactor(parser, name, &call) != Lookup::Found) return Failed();
    return MemberOfResult(parser, call, mode);
}

// Sorts out what a procedure name at the start of a statement means. Property procedures are tried
// as assignment targets first; what remains is a call through the result's member if the procedure
// returns a value, and a plain call otherwise.
Statement *ProcedureStatement(ExpressionParser &parser, Procedure *procedure, AssignMode mode) {
    Compiler &compiler = CurrentCompiler();
    Lexer &lexer = parser.Tokens();
    if (procedure->IsProperty() && procedure->ReturnsValue()) {
        // A Get is only ever assigned through its Let or Set.
        if (lexer.Current() == Token::LeftParen || lexer.Current() == Token::Equal)
            return AssignProperty(parser, procedure, mode);
    }
    if (procedure->IsProperty() && !procedure->ReturnsValue()) {
        // The name lookup may have returned the Let or the Set of a property. If a Get exists too,
        // or the next token is "=" or "(", the statement is an assignment; otherwise the procedure
        // is called like a Sub.
        Procedure *get = PropertyCounterpart(*procedure, 0);
        if (get || lexer.Current() == Token::Equal || lexer.Current() == Token::LeftParen) {
            // The procedure that was found may be of the wrong kind for the statement. For `Set P
            // = o` with the Let found, mode is Set but IsPropertySet is false, so the Set
            // counterpart is looked up and used instead.
            if ((mode == AssignMode::Set) != procedure->IsPropertySet()) {
                Procedure *right = PropertyAssigner(*procedure, mode == AssignMode::Set);
                if (!right) {
                    compiler.Error(ErrorCode::TypeMismatch);
                    return Failed();
                }
                procedure = right;
            }
            return AssignPropertyTo(parser, procedure);
        }
    }
    if (procedure->ReturnsValue()) return ResultMemberStatement(parser, procedure, mode);
    return CallProcedure(parser, procedure, CallParentheses::None, 0);
}

// A member chain run as a statement: an assignment to its last member, built by the
// chain itself, keeps its own progress.
class MemberPutStatement final : public Statement {
public:
    explicit MemberPutStatement(CodeObject *assignment) : assignment_(assignment) {}
    void Destroy() override {
        DestroyCode(assignment_);
        delete this;
    }
    // The caller's progress is passed straight through, so the wrapped assignment alone decides
    // how the state is counted, and this class must not use it.
    bool Step(Progress &progress) override { return assignment_->Step(progress); }
    void List(TextBuffer &out) const override { assignment_->List(out); }

private:
    CodeObject *assignment_;
};

// object.member [arguments] as a statement (a method call), or object.member[(...)] =
// value, a property put (Set: of the reference).
Statement *MemberStatement(ExpressionParser &parser, ExprNode *chain, AssignMode mode) {
    // Takes over chain. It ends up in the returned statement or, when parsing fails, is destroyed
    // here.
    Compiler &compiler = CurrentCompiler();
    Lexer &lexer = parser.Tokens();
    if (!lexer.Accept(Token::Equal)) {
        // Without "=" the chain is a method call, which makes sense only in the default mode: `Set
        // o.m` is an error.
        if (mode != AssignMode::Let) {
            DestroyCode(chain);
            compiler.Error(ErrorCode::InvalidLetSyntax);
            return Failed();
        }
        Statement *statement = ExpressionStatement::Create(chain);
        if (!statement) compiler.Error(ErrorCode::OutOfMemory);
        return statement;
    }
    ExprNode *value = parser.ParseExpression(true);
    if (!value) {
        DestroyCode(chain);
        return Failed();
    }
    // MakeAssignment is told 3 for Set and 2 for other modes. From here on neither chain nor value
    // is destroyed separately; only the assignment object built from them is.
    CodeObject *assignment = chain->MakeAssignment(mode == AssignMode::Set ? 3 : 2, value);
    Statement *statement = assignment ? new MemberPutStatement(assignment) : nullptr;
    if (!statement) {
        DestroyCode(assignment);
        compiler.Error(ErrorCode::OutOfMemory);
    }
    return statement;
}

bool StartsMember(Token token) { return token == Token::Dot || token == Token::Bang; }

}  // namespace

Statement *ParseAssignmentOrCall(AssignMode mode) {
    Compiler &compiler = CurrentCompiler();
    ExpressionParser parser(compiler.Lex(), BodyScope(), compiler);
    Lexer &lexer = parser.Tokens();
    if (lexer.Current() == Token::Dot) {
        ExprNode *chain = nullptr;
        if (ParseWithMember(parser, MemberContext::Call, &chain) != Lookup::Found) return nullptr;
        return MemberStatement(parser, chain, mode);
    }
    // A keyword that starts no statement is no instruction at all.
    if (!IsNameToken(lexer.Current())) {
        // A reserved word with a builtin row (Error n) is a builtin statement.
        Token token = lexer.Current();
        bool found = false;
        if (IsBuiltinToken(token)) {
            lexer.Advance();
            NameToken name;
            name.token = token;
            name.typeCharacter = lexer.TakeTypeCharacter();
            Statement *statement = ParseBuiltinStatement(parser, token, &found);
            if (found) return statement;
            return BuiltinResultStatement(parser, name, mode);
        }
        compiler.Error(mode == AssignMode::Let ? ErrorCode::InvalidInstruction
                                               : ErrorCode::ExpectingVarReference);
        return nullptr;
    }
    NameBuffer buffer;
    NameToken name = TakeName(parser, buffer);
    std::wstring text(name.text, static_cast<size_t>(name.length));
    Compiler::ValueName found = compiler.FindValueName(text.c_str());
    VariableSymbol *variable = found.variable;
    bool resultTarget = variable && variable->kind == VariableKind::Result &&
                        lexer.Current() == Token::Equal;
    if (variable && (variable->kind != VariableKind::Result || resultTarget)) {
        ExprNode *target = ParseVariableTarget(parser, name);
        if (!target) return nullptr;
        TypeCode type = target->TypeOf();
        bool object = !IsArrayType(type) && (Category(type) == type_code::kVariantCategory || IsObjectType(type));
        // An object's default member takes arguments: o("key") = value.
        bool defaultMember = lexer.Current() == Token::LeftParen && IsObjectType(type) && !IsArrayType(type);
        if ((StartsMember(lexer.Current()) || parser.PendingBang() || defaultMember) && object) {
            ExprNode *chain = ParseMemberAccess(parser, target, MemberContext::Call);
            return chain ? MemberStatement(parser, chain, mode) : nullptr;
        }
        return AssignVariable(parser, target, mode);
    }
    if (found.constant && lexer.Current() == Token::Equal) {
        compiler.Error(ErrorCode::AssignValueConstant);
        return nullptr;
    }
    if (ProcedureSymbol *symbol = compiler.FindProcedure(text.c_str()))
        return ProcedureStatement(parser, AsProcedure(symbol), mode);
    if (DeclaredProcedure *declared = FindDeclared(compiler.Module(), text.c_str())) {
        if (!declared->ReturnsValue()) return CallProcedure(parser, declared, CallParentheses::None, 0);
        compiler.Error(ErrorCode::CallProperty);
        return nullptr;
    }
    if (lexer.Current() != Token::Equal) {
        bool found = false;
        Statement *statement = ParseBuiltinStatement(parser, name.token, &found);
        if (found) return statement;
        if (IsBuiltinToken(name.token)) return BuiltinResultStatement(parser, name, mode);
    }
    ExprNode *chain = nullptr;
    Lookup global = ParseExtensionName(parser, name, MemberContext::Call, &chain);
    if (global == Lookup::Failed) return nullptr;
    if (global == Lookup::Found) return MemberStatement(parser, chain, mode);
    // An undeclared name assigned to is an implicit variable.
    if (lexer.Current() == Token::Equal && mode != AssignMode::Set) {
        ExprNode *factor = nullptr;
        if (BodyScope().ImplicitVariable(parser, name, &factor) != Lookup::Found) return nullptr;
        return AssignVariable(parser, factor, mode);
    }
    // Arrays are never declared implicitly.
    compiler.Error(lexer.Current() == Token::LeftParen ? ErrorCode::ExpectingAlreadyDimensionedArray
                                                      : ErrorCode::ExpectingVarReference);
    return nullptr;
}

Statement *ParseNameStatement() { return ParseAssignmentOrCall(AssignMode::Let); }

namespace {

// Let target = value | Set target = value
class AssignHandler final : public KeywordHandler {
public:
    // The keyword and the mode are the only difference between Let and Set, so both share this
    // class and the common parser.
    constexpr AssignHandler(Token keyword, AssignMode mode) : keyword_(keyword), mode_(mode) {}
    int Keyword() const override { return static_cast<int>(keyword_); }
    Statement *ParseStatement() const override { return ParseAssignmentOrCall(mode_); }

private:
    Token keyword_;
    AssignMode mode_;
};

// LSet target = value | RSet target = value
class AlignHandler final : public KeywordHandler {
public:
    constexpr AlignHandler(Token keyword, AssignMode mode) : keyword_(keyword), mode_(mode) {}
    int Keyword() const override { return static_cast<int>(keyword_); }
    Statement *ParseStatement() const override;

private:
    Token keyword_;
    AssignMode mode_;
};

// LSet copies a user type's bytes, so the target may hold no strings, Variants or
// objects, whose references the copy would duplicate or leak.
bool AllowsLSet(TypeCode type) {
    TypeCode code = ElementType(type);
    const UserTypeLayout *layout = nullptr;
    // The types of the module being compiled are searched first, and FindUserType is asked only
    // when none of them has this code. A type found in neither place is refused.
    if (ModuleCode *module = CurrentCompiler().Module())
        for (uint32_t i = 0; i < module->types.Count() && !layout; ++i)
            if (module->types.At(i)->layout.code == code) layout = &module->types.At(i)->layout;
    if (!layout) layout = FindUserType(code);
    return layout && !layout->HasOwnedContents();
}

Statement *AlignHandler::ParseStatement() const {
    Compiler &compiler = CurrentCompiler();
    ExpressionParser parser(compiler.Lex(), BodyScope(), compiler);
    Lexer &lexer = parser.Tokens();
    bool right = mode_ == AssignMode::RSet;
    ErrorCode notString = right ? ErrorCode::ExpectingScalarStringVar : ErrorCode::ExpectingStringUserTypeVar;
    if (!IsNameToken(lexer.Current())) {
        compiler.Error(notString);
        return nullptr;
    }
    NameBuffer buffer;
    NameToken name = TakeName(parser, buffer);
    ExprNode *target = ParseVariableTarget(parser, name);
    if (!target) {
        compiler.Error(notString);
        return nullptr;
    }
    TypeCode type = target->TypeOf();
    // OutOfMemory serves as the "no error" value, which works because no branch below assigns it.
    // A new check must not use that code, or its error would be lost.
    ErrorCode error = ErrorCode::OutOfMemory;   // none
    // In order: whole arrays are refused for both statements, RSet takes no user types, LSet takes
    // only user types without owned contents, and anything else must be a String or a fixed-length
    // String.
    if (IsArrayType(type)) error = ErrorCode::NotExpectingArrayVar;
    else if (IsUserType(type) && right) error = notString;
    else if (IsUserType(type) && !AllowsLSet(type)) error = ErrorCode::ThisVarCannotUsedWith;
    else if (!IsUserType(type) && ElementType(type) != type_code::String && !IsFixedStringType(type))
        error = notString;
    bool bad = error != ErrorCode::OutOfMemory;
    // `bad` is tested first, so "=" is not looked for after a type error and only one of the two
    // failures is reported.
    if (bad || !lexer.Expect(Token::Equal)) {
        if (bad) compiler.Error(error);
        DestroyCode(target);
        return nullptr;
    }
    ExprNode *value = nullptr;
    if (IsUserType(type)) {
        value = parser.ParseExpression(true);
        // The source must be a variable of some user type; the result of a call, for instance, has
        // no symbol and is refused. Its type is not compared with the target's, so the two may
        // differ.
        if (value && (!value->VariableSymbol() || !IsUserType(value->TypeOf()))) {
            compiler.Error(ErrorCode::ExpectingUserTypeVar);
            DestroyCode(value);
            value = nullptr;
        }
    } else {
        value = parser.ParseExpressionOfType(type_code::String);
    }
    // Shared by both branches: a value refused above has been destroyed and set to null, so only
    // the target is left to release.
    if (!value) {
        DestroyCode(target);
        return nullptr;
    }
    Statement *statement = AssignmentStatement::Create(target, value, mode_);
    if (!statement) compiler.Error(ErrorCode::OutOfMemory);
    return statement;
}

// Each handler ties its keyword to the mode that the parser and AssignmentStatement work with; a
// mismatched pair would parse one statement and run another.
const AssignHandler kLetHandler(Token::Let, AssignMode::Let);
const AssignHandler kSetHandler(Token::Set, AssignMode::Set);
const AlignHandler kLSetHandler(Token::LSet, AssignMode::LSet);
const AlignHandler kRSetHandler(Token::RSet, AssignMode::RSet);

const KeywordHandler *const kAssignmentStatements[] = {
    &kLetHandler, &kSetHandler, &kLSetHandler, &kRSetHandler, nullptr,
};

}  // namespace

const HandlerFamily kAssignmentFamily = {nullptr, nullptr, kAssignmentStatements};

}  // namespace qv
