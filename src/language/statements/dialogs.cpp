// The dialog statements: Begin Dialog UserDialog ... End Dialog with its item lines, the
// Dialog statement and the Dialog factor of expressions.
#include "language/statements/dialogs.h"

#include <wchar.h>

#include <new>
#include <vector>

#include "core/condition_flags.h"
#include "core/current.h"
#include "core/engine_hooks.h"
#include "core/raise.h"
#include "engine/code_pool.h"
#include "engine/frame.h"
#include "engine/text_buffer.h"
#include "values/value_stack.h"
#include "language/compiler.h"
#include "language/expression.h"
#include "language/keyword_registry.h"
#include "language/statements/declarations.h"
#include "language/statements/procedures_scope.h"
#include "values/temporaries.h"
#include "values/value.h"
#include "values/variant_conversion.h"

namespace qv {

namespace {

using K = DialogItemKind;
namespace tc = type_code;

// Rows in the order of DialogItemKind.
constexpr DialogItemKindRow kKindRows[] = {
    {Token::Text, K::Text, "rc", FieldRule::Optional, 0, L"STATIC", 0, 0, nullptr, nullptr},
    {Token::GroupBox, K::GroupBox, "rc", FieldRule::Optional, 0, L"BUTTON", 0x20007, 0, nullptr,
     nullptr},
    {Token::CheckBox, K::CheckBox, "rc", FieldRule::Required, tc::Integer, L"BUTTON", 0x30003, 0,
     nullptr, nullptr},
    {Token::OptionGroup, K::OptionGroup, "", FieldRule::Required, tc::Integer, nullptr, 0, 0,
     nullptr, nullptr},
    {Token::TextBox, K::TextBox, "r", FieldRule::Required, tc::String, L"EDIT", 0x830080, 1, L"",
     nullptr},
    {Token::ListBox, K::ListBox, "ra", FieldRule::Required, tc::Integer, L"LISTBOX", 0xA30001, 1,
     L"", nullptr},
    {Token::ComboBox, K::ComboBox, "ra", FieldRule::Required, tc::String, L"COMBOBOX", 0xA30001,
     0, L"", nullptr},
    {Token::DropListBox, K::DropListBox, "ra", FieldRule::Required, tc::Integer, L"COMBOBOX",
     0x830003, 0, L"", nullptr},
    {Token::OptionButton, K::OptionButton, "rc", FieldRule::Optional, 0, L"BUTTON", 0x9, 0,
     nullptr, nullptr},
    {Token::PushButton, K::PushButton, "rc", FieldRule::Optional, 0, L"BUTTON", 0x30000, 0,
     nullptr, nullptr},
    {Token::OKButton, K::OKButton, "r", FieldRule::Optional, 0, L"BUTTON", 0x30000, 0, L"OK",
     L"OK"},
    {Token::CancelButton, K::CancelButton, "r", FieldRule::Optional, 0, L"BUTTON", 0x30000, 0,
     L"Cancel", L"Cancel"},
};

constexpr bool RowsInKindOrder() {
    for (size_t i = 0; i < sizeof kKindRows / sizeof kKindRows[0]; ++i)
        if (static_cast<size_t>(kKindRows[i].kind) != i) return false;
    return true;
}
static_assert(RowsInKindOrder(), "kind rows follow DialogItemKind");

constexpr DWORD kPasswordStyle = 0x8300A0;
constexpr DWORD kMultiLineStyle = 0x831044;

const DialogItemKindRow *RowOfToken(Token token) {
    for (const DialogItemKindRow &row : kKindRows)
        if (row.token == token) return &row;
    return nullptr;
}

// ---- Compile state of the block in progress ----

// What the item lines of one block share while it compiles. Only one block compiles at
// a time (blocks do not nest and compiles hold the engine lock).
struct BlockCompile {
    DialogType *type = nullptr;
    int counter = 1000;
    int openGroup = -1;          // item index of the open OptionGroup
    int groupButtons = 0;
    bool okSeen = false, cancelSeen = false, buttonSeen = false;
    std::vector<UserTypeElement> elements;
};

BlockCompile *compiling = nullptr;

void EndCompile() {
    delete compiling;
    compiling = nullptr;
}

// An OptionGroup is closed by the first line that is not one of its buttons.
void CloseGroup(Compiler &compiler, BlockCompile &block) {
    if (block.openGroup < 0) return;
    if (block.groupButtons < 2) compiler.Error(ErrorCode::ExpectingAtLeastTwoOptionButton);
    block.openGroup = -1;
    block.groupButtons = 0;
}

void ListArguments(TextBuffer &out, ExprNode *const *nodes, int count) {
    bool first = true;
    for (int i = 0; i < count; ++i) {
        if (!nodes[i]) continue;
        out.Append(first ? L" " : L", ");
        nodes[i]->List(out);
        first = false;
    }
}

// Evaluates the present nodes in order onto the ValueStack; the progress state counts
// the nodes taken, so a suspended evaluation resumes with the next one.
bool EvaluateNodes(Progress &progress, ExprNode *const *nodes, int count) {
    while (progress.state < count) {
        ExprNode *node = nodes[progress.state++];
        if (node && !node->Execute()) return false;
    }
    return !ErrorPending();
}

int PresentCount(ExprNode *const *nodes, int count) {
    int present = 0;
    for (int i = 0; i < count; ++i) present += nodes[i] != nullptr;
    return present;
}

// A dialog line statement: evaluates its argument nodes and hands the values (first
// node first, absent nodes null) to Apply.
class DialogLineStatement : public BlockStatement {
public:
    static constexpr int kMaxNodes = 5;   // x, y, width, height, caption
    void Destroy() override {
        for (ExprNode *node : nodes) DestroyCode(node);
        delete this;
    }
    bool Step(Progress &progress) override {
        if (!EvaluateNodes(progress, nodes, kMaxNodes)) return false;
        int present = PresentCount(nodes, kMaxNodes);
        Value *values[kMaxNodes] = {};
        for (int i = 0, k = present; i < kMaxNodes; ++i)
            if (nodes[i]) values[i] = StackTop(k--);
        Apply(values);
        StackPop(present);
        return StepFinished();
    }
    Statement *Continue(bool endSeen) override;
    // The block is named as written, whichever of its lines is open.
    void Name(TextBuffer &out) const override { out.Append(L"Begin Dialog"); }

    ExprNode *nodes[kMaxNodes] = {};

protected:
    virtual void Apply(Value *const *values) = 0;
};

// ---- Begin Dialog ----

const wchar_t *PoolCopyText(const wchar_t *text) {
    return text ? PoolText(text, static_cast<uint32_t>(wcslen(text))) : nullptr;
}

// Nodes: x, y, width, height, caption.
class BeginDialogStatement final : public DialogLineStatement {
public:
    int Keyword() const override { return static_cast<int>(Token::Begin); }
    void List(TextBuffer &out) const override {
        out.Append(L"Begin Dialog UserDialog");
        ListArguments(out, nodes, 5);
        if (functionName) {
            out.Append(L", .");
            out.Append(functionName);
        }
    }

    DialogType *type = nullptr;
    const wchar_t *functionName = nullptr;

protected:
    void Apply(Value *const *values) override {
        CallFrame *frame = CallFrame::Top();
        auto *description = frame ? new (std::nothrow) DialogDescription(type) : nullptr;
        if (!description) return RaiseError(ErrorCode::OutOfMemory);
        bool placed = values[0] != nullptr;
        description->x = placed ? values[0]->GetInteger() : -1;
        description->y = placed ? values[1]->GetInteger() : -1;
        description->width = values[2]->GetInteger();
        description->height = values[3]->GetInteger();
        description->centred = !placed || (description->x == -1 && description->y == -1);
        if (values[4]) description->caption = values[4]->GetString(true);
        frame->Attach(description);
    }
};

// ---- Item lines ----

class DialogItemStatement final : public DialogLineStatement {
public:
    int Keyword() const override { return static_cast<int>(definition->row->token); }
    void List(TextBuffer &out) const override {
        out.Append(TokenText(definition->row->token));
        ListArguments(out, nodes, 5);
        if (definition->array) {
            out.Append(L", ");
            definition->array->List(out);
            out.Append(L"()");
        }
        if (writtenName) {
            out.Append(nodes[0] || definition->array ? L", ." : L" .");
            out.Append(writtenName);
        }
        if (kindText) {
            out.Append(L", ");
            out.Append(kindText);
        }
    }

    DialogItemDefinition *definition = nullptr;
    const wchar_t *writtenName = nullptr;   // as written (the listing keeps its spelling)
    const wchar_t *kindText = nullptr;      // the TextBox kind as written

protected:
    void Apply(Value *const *values) override {
        DialogDescription *description = FrameDialog();
        if (!description) return RaiseError(ErrorCode::UserDialogHasNotBeen);
        const DialogItemKindRow &row = *definition->row;
        if (row.kind == K::OptionGroup) {
            description->pendingGroup = kGroupFlags;
            DialogItem item{definition, 0, 0, 0, 0, 0, nullptr};
            description->items.push_back(item);
            return;
        }
        DWORD style = row.style;
        if (row.kind == K::TextBox && definition->textBoxKind)
            style = definition->textBoxKind < 0 ? kPasswordStyle : kMultiLineStyle;
        DialogItem item{definition, values[0]->GetInteger(), values[1]->GetInteger(),
                        values[2]->GetInteger(), values[3]->GetInteger(),
                        style | description->pendingGroup, nullptr};
        description->pendingGroup = 0;
        item.text = values[4] ? values[4]->GetString(true)
                              : SysAllocString(row.fixedText ? row.fixedText : L"");
        if (ErrorPending()) {
            SysFreeString(item.text);
            return;
        }
        description->items.push_back(item);
    }
};

// End Dialog: nothing to run.
class EndDialogStatement final : public Statement {
public:
    bool Step(Progress &) override { return true; }
    bool IsInert() const override { return true; }
    int Keyword() const override { return static_cast<int>(Token::End); }
    void List(TextBuffer &out) const override { out.Append(L"End Dialog"); }
};

// ---- Parsing ----

ExprNode *ParseTyped(Compiler &compiler, TypeCode type) {
    ExpressionParser parser(compiler.Lex(), BodyScope(), compiler);
    return parser.ParseExpressionOfType(type);
}

// `,` before every argument but the first.
bool ParseComma(Compiler &compiler, bool first) {
    return first || compiler.Lex().Expect(Token::Comma);
}

// A one-dimensional String array variable written as name().
ExprNode *ParseListArray(Compiler &compiler) {
    Lexer &lexer = compiler.Lex();
    VariableSymbol *symbol = IsNameToken(lexer.Current()) ? compiler.FindVariable(lexer.Text()) : nullptr;
    int dimensions = symbol ? DimensionCount(symbol->type) : 0;
    bool fits = symbol && ElementType(symbol->type) == tc::String &&
                (dimensions == 1 || dimensions == tc::kAnyDimensions);
    if (fits) lexer.Advance();
    if (!fits || !lexer.Accept(Token::LeftParen) || !lexer.Accept(Token::RightParen)) {
        compiler.Error(ErrorCode::ExpectingStringArrayVarWith);
        return nullptr;
    }
    ExprNode *node = VariableNode::Create(symbol);
    if (!node) compiler.Error(ErrorCode::OutOfMemory);
    return node;
}

// `.` name [type character]; false (reported) when absent though required or mistyped.
bool ParseFieldName(Compiler &compiler, const DialogItemKindRow &row, bool afterArguments,
                    wchar_t *name) {
    Lexer &lexer = compiler.Lex();
    name[0] = 0;
    bool present = afterArguments ? lexer.Current() == Token::Comma : lexer.Current() == Token::Dot;
    if (present && afterArguments) {
        lexer.Advance();
        present = lexer.Current() == Token::Dot;
        if (!present) {
            compiler.Error(ErrorCode::ExpectingValidFieldIdentifier);
            return false;
        }
    }
    if (!present) {
        if (row.field != FieldRule::Required) return true;
        compiler.Error(ErrorCode::ExpectingValidFieldIdentifier);
        return false;
    }
    lexer.Advance();
    if (!IsNameToken(lexer.Current())) {
        compiler.Error(ErrorCode::ExpectingValidFieldIdentifier);
        return false;
    }
    wcscpy(name, lexer.Text());
    lexer.Advance();
    VARTYPE character = lexer.TakeTypeCharacter();
    if (character != VT_EMPTY && TypeOfTypeCharacter(character) != row.fieldType) {
        compiler.Error(ErrorCode::FieldNotCorrectType);
        return false;
    }
    return true;
}

bool NameTaken(const DialogType &type, const wchar_t *name) {
    for (uint32_t i = 0; i < type.items.Count(); ++i)
        if (type.items.At(i)->name && SameName(type.items.At(i)->name, name)) return true;
    return false;
}

// The group, button and identifier rules of an item about to be added; false after a
// reported error.
bool CheckPlacement(Compiler &compiler, BlockCompile &block, const DialogItemKindRow &row) {
    if (row.kind == K::OptionButton) {
        if (block.openGroup < 0) {
            compiler.Error(ErrorCode::ExpectingOptionGroupBeforeOptionButton);
            return false;
        }
        ++block.groupButtons;
        return true;
    }
    CloseGroup(compiler, block);
    if (row.kind == K::OKButton && block.okSeen) {
        compiler.Error(ErrorCode::OnlyOneOKButtonAllowed);
        return false;
    }
    if (row.kind == K::CancelButton && block.cancelSeen) {
        compiler.Error(ErrorCode::OnlyOneCancelButtonAllowed);
        return false;
    }
    return true;
}

// The arguments of an item line after its keyword, into the statement.
bool ParseItemArguments(Compiler &compiler, const DialogItemKindRow &row,
                        DialogItemStatement &statement, DialogItemDefinition &definition,
                        wchar_t *name) {
    bool first = true;
    for (const char *a = row.arguments; *a; ++a) {
        if (*a == 'r') {
            for (int i = 0; i < 4; ++i, first = false) {
                if (!ParseComma(compiler, first)) return false;
                if (!(statement.nodes[i] = ParseTyped(compiler, tc::Integer))) return false;
            }
        } else if (*a == 'c') {
            if (!ParseComma(compiler, first)) return false;
            if (!(statement.nodes[4] = ParseTyped(compiler, tc::String))) return false;
        } else if (*a == 'a') {
            if (!ParseComma(compiler, first)) return false;
            if (!(definition.array = ParseListArray(compiler))) return false;
        }
        first = false;
    }
    if (!ParseFieldName(compiler, row, *row.arguments != 0, name)) return false;
    if (row.kind == K::TextBox && compiler.Lex().Accept(Token::Comma)) {
        std::wstring_view rest = compiler.Lex().RestOfLine();
        VARIANT value;
        InitVariant(&value);
        if (!EvaluateConstantExpression(&value)) return false;
        VARIANT number;
        InitVariant(&number);
        HRESULT hr = VariantChangeType(&number, &value, 0, VT_I4);
        VariantClear(&value);
        if (FAILED(hr)) {
            compiler.Error(ErrorCode::TypeMismatch);
            return false;
        }
        definition.textBoxKind = number.lVal < 0 ? -1 : number.lVal > 0 ? 1 : 0;
        std::wstring_view after = compiler.Lex().RestOfLine();
        size_t used = rest.size() - after.size();
        while (used && rest[used - 1] == L' ') --used;
        statement.kindText = PoolText(rest.data(), static_cast<uint32_t>(used));
    }
    return true;
}

// Appends a field element of the item's type.
bool AddElement(BlockCompile &block, const DialogItemKindRow &row, const wchar_t *name,
                DialogItemDefinition &definition) {
    if (!row.fieldType || !name) return true;
    UserTypeElement e{};
    e.name = name;
    e.type = row.fieldType;
    definition.element = static_cast<int>(block.elements.size());
    block.elements.push_back(e);
    return true;
}

// An item line; null after a reported error.
Statement *ParseItemLine(Compiler &compiler, BlockCompile &block, const DialogItemKindRow &row) {
    Lexer &lexer = compiler.Lex();
    lexer.Advance();
    int identifier = ++block.counter;
    if (!CheckPlacement(compiler, block, row)) return nullptr;
    auto *definition = static_cast<DialogItemDefinition *>(Allocate(sizeof(DialogItemDefinition)));
    auto *statement = definition ? new DialogItemStatement() : nullptr;
    if (!statement) {
        compiler.Error(ErrorCode::OutOfMemory);
        return nullptr;
    }
    *definition = DialogItemDefinition{&row, nullptr, identifier, -1, -1, nullptr, 0};
    if (row.kind == K::OKButton) definition->identifier = IDOK;
    if (row.kind == K::CancelButton) definition->identifier = IDCANCEL;
    if (row.kind == K::OptionButton) definition->group = block.openGroup;
    statement->definition = definition;
    wchar_t name[Lexer::kTokenCapacity];
    bool parsed = ParseItemArguments(compiler, row, *statement, *definition, name);
    if (parsed && name[0] && NameTaken(*block.type, name)) {
        compiler.Error(ErrorCode::FieldAlreadyDefined);
        parsed = false;
    }
    if (!parsed) {
        DestroyCode(definition->array);
        definition->array = nullptr;
        statement->Destroy();
        return nullptr;
    }
    if (name[0]) statement->writtenName = PoolCopyText(name);
    definition->name = name[0] ? statement->writtenName : row.defaultName;
    AddElement(block, row, definition->name, *definition);
    if (!block.type->items.Append(definition)) compiler.Error(ErrorCode::OutOfMemory);
    if (row.kind == K::OptionGroup) {
        block.openGroup = static_cast<int>(block.type->items.Count()) - 1;
        block.groupButtons = 0;
    }
    block.okSeen |= row.kind == K::OKButton;
    block.cancelSeen |= row.kind == K::CancelButton;
    block.buttonSeen |= row.kind == K::OKButton || row.kind == K::CancelButton || row.kind == K::PushButton;
    return statement;
}

// End Dialog: the last rules, then the type becomes the procedure's UserDialog type.
Statement *ParseEndDialog(Compiler &compiler, BlockCompile &block) {
    CloseGroup(compiler, block);
    if (!block.buttonSeen) compiler.Error(ErrorCode::ExpectingOneOKButtonCancelButton);
    UserTypeDefinition *definition =
        DefineRecordType(compiler, L"UserDialog", block.elements.data(),
                         static_cast<int>(block.elements.size()));
    if (definition) {
        block.type->definition = definition;
        compiler.SetUserDialogType(definition->layout.code);
    }
    auto *statement = new EndDialogStatement();
    if (!statement) compiler.Error(ErrorCode::OutOfMemory);
    return statement;
}

// Every line of the block comes here while its last line is the innermost block.
Statement *DialogLineStatement::Continue(bool endSeen) {
    Compiler &compiler = CurrentCompiler();
    Lexer &lexer = compiler.Lex();
    if (!compiling) return nullptr;
    if (endSeen) {
        if (!lexer.Accept(Token::Dialog)) return nullptr;   // End Sub: an unterminated block
        Statement *end = ParseEndDialog(compiler, *compiling);
        EndCompile();
        return end;
    }
    Token token = lexer.Current();
    if (token == Token::EndOfLine || token == Token::Apostrophe) return nullptr;
    const DialogItemKindRow *row = RowOfToken(token);
    if (!row) {
        compiler.Error(ErrorCode::ExpectingUserDialogItemDefinition);
        lexer.SkipRestOfLine();
        return nullptr;
    }
    Statement *item = ParseItemLine(compiler, *compiling, *row);
    if (!item) {
        lexer.SkipRestOfLine();
        return nullptr;
    }
    return item;
}

// The dialog function named on the Begin line: a Function with a body, Boolean or
// Integer result, parameters String, Integer, Integer. Null after a reported error.
ProcedureSymbol *CheckDialogFunction(Compiler &compiler, const wchar_t *name) {
    ProcedureSymbol *p = compiler.FindProcedure(name);
    if (!p || p->keyword != static_cast<int>(Token::Function) || p->lineCount < 0) {
        compiler.Error(ErrorCode::InvalidFunctionArgumentValue);
        return nullptr;
    }
    if (p->resultType != tc::Boolean && p->resultType != tc::Integer) {
        compiler.Error(ErrorCode::FunctionDefinedWithDifferentValue);
        return nullptr;
    }
    if (p->parameters.Count() != 3) {
        compiler.Error(ErrorCode::WrongNumberParameters);
        return nullptr;
    }
    static const TypeCode kTypes[] = {tc::String, tc::Integer, tc::Integer};
    static const ErrorCode kMismatch[] = {ErrorCode::TypeMismatchParam1,
                                          ErrorCode::TypeMismatchParam2,
                                          ErrorCode::TypeMismatchParam3};
    for (uint32_t i = 0; i < 3; ++i)
        if (p->parameters.At(i)->type != kTypes[i]) {
            compiler.Error(kMismatch[i]);
            return nullptr;
        }
    return p;
}

// Begin Dialog UserDialog [x, y,] width, height [, caption] [, .function]
class BeginHandler final : public KeywordHandler {
public:
    int Keyword() const override { return static_cast<int>(Token::Begin); }
    Statement *ParseLine() const override;
};

// Two to five expressions before the function name: width, height; width, height,
// caption; x, y, width, height; or x, y, width, height, caption.
bool ParseBeginArguments(Compiler &compiler, BeginDialogStatement &statement) {
    Lexer &lexer = compiler.Lex();
    ExprNode *written[5] = {};
    int count = 0;
    bool ok = true;
    while (ok && count < 5) {
        if (count && !lexer.Accept(Token::Comma)) break;
        if (lexer.Current() == Token::Dot) break;
        ExpressionParser parser(lexer, BodyScope(), compiler);
        ok = (written[count] = parser.ParseExpression(true)) != nullptr;
        if (ok) ++count;
    }
    static const int kPlaces[6][5] = {
        {}, {}, {2, 3}, {2, 3, 4}, {0, 1, 2, 3}, {0, 1, 2, 3, 4},
    };
    if (ok && count < 2) {
        compiler.Error(ErrorCode::ExpectingExpression);
        ok = false;
    }
    for (int i = 0; i < count; ++i) {
        if (ok) statement.nodes[kPlaces[count][i]] = written[i];
        else DestroyCode(written[i]);
    }
    return ok;
}

// `.` name of the dialog function after the numbers and caption.
void ParseFunctionName(Compiler &compiler, BeginDialogStatement &statement) {
    Lexer &lexer = compiler.Lex();
    lexer.Advance();
    if (!IsNameToken(lexer.Current())) return compiler.Error(ErrorCode::InvalidFunctionArgumentValue);
    statement.functionName = PoolCopyText(lexer.Text());
    statement.type->function = CheckDialogFunction(compiler, lexer.Text());
    lexer.Advance();
}

Statement *BeginHandler::ParseLine() const {
    Compiler &compiler = CurrentCompiler();
    Lexer &lexer = compiler.Lex();
    if (!lexer.Expect(Token::Dialog) || !lexer.Expect(Token::UserDialog)) return nullptr;
    EndCompile();   // the state of a block an End Sub left unterminated
    auto *type = static_cast<DialogType *>(Allocate(sizeof(DialogType)));
    auto *statement = type ? new BeginDialogStatement() : nullptr;
    compiling = statement ? new (std::nothrow) BlockCompile() : nullptr;
    if (!compiling) {
        if (statement) statement->Destroy();
        compiler.Error(ErrorCode::OutOfMemory);
        return nullptr;
    }
    new (type) DialogType();
    statement->type = type;
    compiling->type = type;
    // A Begin line with an error still opens the block, so that its item lines are read
    // as items rather than reported as statements.
    if (!ParseBeginArguments(compiler, *statement)) return statement;
    if (statement->nodes[4] && statement->nodes[0] && lexer.Current() == Token::Comma) lexer.Advance();
    if (lexer.Current() == Token::Dot) ParseFunctionName(compiler, *statement);
    return statement;
}

// ---- Dialog statement and factor ----

// Dialog(variable [, default]): the default is -2 when omitted.
class DialogNode final : public ExprNode {
public:
    DialogNode(ExprNode *variable, ExprNode *button) : variable_(variable), button_(button) {}
    void Destroy() override {
        DestroyCode(variable_);
        DestroyCode(button_);
        delete this;
    }
    // State: 0 start (push the result slot); 1 and 2 evaluate the variable and the
    // default; 3 show; past 3 shown (resumed after a condition).
    bool Step(Progress &progress) override {
        if (progress.state > 3) return true;
        if (progress.state == kStateStart) {
            if (!PushInteger(0)) return false;
            progress.state = 1;
        }
        while (progress.state < 3) {
            ExprNode *node = progress.state == 1 ? variable_ : button_;
            ++progress.state;
            if (node && !node->Execute()) return false;
        }
        progress.state = 4;
        int pushed = button_ ? 2 : 1;
        short button = button_ ? StackTop()->GetInteger() : -2;
        Value *variable = StackTop(pushed);
        Value *result = StackTop(pushed + 1);
        short answer = ErrorPending() ? 0 : Show(variable, button);
        StackPop(pushed);
        if (!ErrorPending()) result->StoreInteger(answer);
        return StepFinished();
    }
    void List(TextBuffer &out) const override {
        out.Append(L"Dialog(");
        variable_->List(out);
        if (button_) {
            out.Append(L", ");
            button_->List(out);
        }
        out.Append(L')');
    }
    int Keyword() const override { return static_cast<int>(Token::Dialog); }
    TypeCode TypeOf() const override { return tc::Integer; }
    int ElementClass() const override { return kOperandElement; }
    ExprNode *Variable() const { return variable_; }
    ExprNode *Button() const { return button_; }

private:
    static short Show(Value *variable, short button) {
        DialogDescription *description = FrameDialog();
        const UserTypeLayout *layout = variable->UserType();
        if (!description || !description->type->definition ||
            layout != &description->type->definition->layout) {
            RaiseError(ErrorCode::UserDialogHasNotBeen);
            return 0;
        }
        if (!Hooks().showDialog) {
            RaiseError(ErrorCode::BuiltinFunctionInstructionNotImplemented);
            return 0;
        }
        return Hooks().showDialog(*description, variable->Address(), button);
    }

    ExprNode *variable_;
    ExprNode *button_;
};

// The argument list after Dialog, with or without parentheses; null after an error.
DialogNode *ParseDialogArguments(Compiler &compiler, bool parentheses) {
    Lexer &lexer = compiler.Lex();
    if (parentheses && !lexer.Expect(Token::LeftParen)) return nullptr;
    VariableSymbol *symbol =
        IsNameToken(lexer.Current()) ? compiler.FindVariable(lexer.Text()) : nullptr;
    if (!symbol || symbol->kind != VariableKind::Dialog) {
        compiler.Error(ErrorCode::ExpectingUserDialogVar);
        return nullptr;
    }
    lexer.Advance();
    ExprNode *variable = VariableNode::Create(symbol);
    ExprNode *button = nullptr;
    bool ok = variable != nullptr;
    if (ok && lexer.Accept(Token::Comma)) ok = (button = ParseTyped(compiler, tc::Integer)) != nullptr;
    if (ok && parentheses) ok = lexer.Expect(Token::RightParen);
    DialogNode *node = ok ? new DialogNode(variable, button) : nullptr;
    if (!node) {
        DestroyCode(variable);
        DestroyCode(button);
        if (ok) compiler.Error(ErrorCode::OutOfMemory);
    }
    return node;
}

// Dialog variable [, default]: a Cancel (result 0) is 10031.
class DialogStatement final : public Statement {
public:
    explicit DialogStatement(DialogNode *call) : call_(call) {}
    void Destroy() override {
        DestroyCode(call_);
        delete this;
    }
    bool Step(Progress &progress) override {
        if (progress.state == kStateStart) {
            progress.state = 1;
            if (!call_->Execute()) return false;
        }
        short answer = StackTop()->GetInteger();
        StackPop();
        if (!ErrorPending() && answer == 0) RaiseError(ErrorCode::UserPressedCancel);
        return StepFinished();
    }
    void List(TextBuffer &out) const override {
        out.Append(L"Dialog ");
        call_->Variable()->List(out);
        if (call_->Button()) {
            out.Append(L", ");
            call_->Button()->List(out);
        }
    }
    int Keyword() const override { return static_cast<int>(Token::Dialog); }

private:
    DialogNode *call_;
};

// Dialog variable [, default]   (also written Dialog(variable [, default]))
class DialogHandler final : public KeywordHandler {
public:
    int Keyword() const override { return static_cast<int>(Token::Dialog); }
    Statement *ParseStatement() const override {
        Compiler &compiler = CurrentCompiler();
        // Dialog(dlg) as a statement is the same call with its answer dropped.
        bool parentheses = compiler.Lex().Current() == Token::LeftParen;
        DialogNode *call = ParseDialogArguments(compiler, parentheses);
        if (!call) return nullptr;
        auto *statement = new DialogStatement(call);
        if (!statement) {
            call->Destroy();
            compiler.Error(ErrorCode::OutOfMemory);
        }
        return statement;
    }
};

const BeginHandler kBeginHandler;
const DialogHandler kDialogHandler;

const KeywordHandler *const kDialogLineStatements[] = {&kBeginHandler, nullptr};
const KeywordHandler *const kDialogStatements[] = {&kDialogHandler, nullptr};

}  // namespace

DialogDescription::~DialogDescription() {
    SysFreeString(caption);
    for (DialogItem &item : items) SysFreeString(item.text);
}

const DialogItemKindRow &KindRow(DialogItemKind kind) {
    return kKindRows[static_cast<size_t>(kind)];
}

const wchar_t *KindName(DialogItemKind kind) { return TokenText(KindRow(kind).token); }

DialogDescription *FrameDialog() {
    CallFrame *frame = CallFrame::Top();
    return frame ? static_cast<DialogDescription *>(frame->dialog) : nullptr;
}

Lookup ParseDialogFactor(ExpressionParser &, ExprNode **factor) {
    Compiler &compiler = CurrentCompiler();
    if (compiler.Lex().Current() != Token::LeftParen) return Lookup::NotFound;
    *factor = ParseDialogArguments(compiler, true);
    return *factor ? Lookup::Found : Lookup::Failed;
}

const HandlerFamily kDialogFamily = {nullptr, kDialogLineStatements, kDialogStatements};

}  // namespace qv
