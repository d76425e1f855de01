// The file statements that move data: Print #, Write #, Input #, Line Input #, Get and
// Put.
#include <vector>

#include "core/condition_flags.h"
#include "core/raise.h"
#include "language/keyword_registry.h"
#include "core/current.h"
#include "engine/text_buffer.h"
#include "values/value_stack.h"
#include "language/compiler.h"
#include "language/expression.h"
#include "language/statements/file_stream.h"
#include "language/statements/files_open.h"
#include "language/statements/procedures_scope.h"
#include "language/statements/stream_table.h"
#include "values/temporaries.h"
#include "values/text_forms.h"
#include "values/value.h"
#include "values/variant_conversion.h"

namespace qv {

namespace {

constexpr int kTextOutModes = static_cast<int>(StreamMode::Output) | static_cast<int>(StreamMode::Append) |
                              static_cast<int>(StreamMode::Binary);
constexpr int kTextInModes = static_cast<int>(StreamMode::Input) | static_cast<int>(StreamMode::Binary);
constexpr int kLineInModes = static_cast<int>(StreamMode::Input);
constexpr int kRecordModes = static_cast<int>(StreamMode::Random) | static_cast<int>(StreamMode::Binary);

// ---- Print # and Write # ----

// Operands: the number, then the items.
class TextOutStatement final : public FileStatement {
public:
    TextOutStatement(ExprNode **operands, uint32_t count, Token keyword, bool lineEnd)
        : FileStatement(static_cast<int>(keyword), operands, count), lineEnd_(lineEnd) {}

    void List(TextBuffer &out) const override {
        ListKeyword(out);
        out.Append(L" #");
        Operand(0)->List(out);
        for (uint32_t i = 1; i < Count(); ++i) {
            out.Append(i == 1 ? L", " : Quoted() ? L", " : L"; ");
            Operand(i)->List(out);
        }
        if (!lineEnd_) out.Append(L';');
    }

private:
    bool Quoted() const { return Keyword() == static_cast<int>(Token::Write); }

    void Act() override {
        FileStream *stream = StreamOf(OperandValue(0), kTextOutModes);
        if (!stream) return;
        for (uint32_t i = 1; i < Count() && !ErrorPending(); ++i) {
            if (i > 1 && Quoted()) stream->Append(L",", 1);
            if (!ErrorPending()) OperandValue(i)->Write(stream, Quoted());
        }
        if (lineEnd_ && !ErrorPending()) stream->Append(L"\r\n", 2);
    }

    bool lineEnd_;
};

// An item of Print # or Write #: neither an array nor a user-defined type (10546).
ExprNode *ParseSimpleItem(ExpressionParser &parser) {
    ExprNode *item = parser.ParseExpression(true);
    if (item && (IsArrayType(item->TypeOf()) || IsUserType(item->TypeOf()))) {
        CurrentCompiler().Error(ErrorCode::ExpectingSimpleExpression);
        DestroyCode(item);
        return nullptr;
    }
    return item;
}

// Print # number [, item [; item]... [;]] | Write # number [, item [, item]...]
class TextOutHandler final : public KeywordHandler {
public:
    constexpr explicit TextOutHandler(Token keyword) : keyword_(keyword) {}
    int Keyword() const override { return static_cast<int>(keyword_); }
    Statement *ParseStatement() const override {
        FileParse parse;
        Lexer &lexer = parse.lexer;
        if (!parse.AddNumber(true)) return nullptr;
        bool lineEnd = true;
        Token separator = keyword_ == Token::Write ? Token::Comma : Token::Semicolon;
        if (lexer.Accept(Token::Comma) && !AtStatementEnd()) {
            for (;;) {
                if (!parse.Add(ParseSimpleItem(parse.parser))) return nullptr;
                if (!lexer.Accept(separator)) break;
                if (keyword_ == Token::Print && AtStatementEnd()) {
                    lineEnd = false;
                    break;
                }
            }
        }
        return parse.Make<TextOutStatement>(keyword_, lineEnd);
    }

private:
    Token keyword_;
};

// ---- Input # and Line Input # ----

// Write # encloses Booleans and dates in "#", which a typed target reads back too.
bool TextToBooleanOrDate(BSTR text, VARTYPE type, VARIANT *out) {
    UINT length = SysStringLen(text);
    bool hashed = length >= 2 && text[0] == L'#' && text[length - 1] == L'#';
    BSTR inner = hashed ? SysAllocStringLen(text + 1, length - 2) : text;
    if (!inner) return false;
    VARIANT source;
    V_VT(&source) = VT_BSTR;
    V_BSTR(&source) = inner;
    bool converted = SUCCEEDED(VariantChangeTypeEx(out, &source, kLanguageLocale, 0, type));
    if (hashed) SysFreeString(inner);
    return converted;
}

// The field converted to the target's type: a Variant takes the value the field's
// form gives, a String the text, other types the number (or Boolean, or Date) the text
// stands for; text that stands for none is 10055. An empty field is a number's zero. A
// String target takes the text itself (*owned is then null).
void StoreField(Value *target, BSTR *owned, FieldEnclosure enclosure, bool line) {
    BSTR text = *owned;
    VARIANT v;
    InitVariant(&v);
    if (target->KindFlags() & kKindVariantOrObject) {
        VariantFromField(text, enclosure, line, &v);
        if (!ErrorPending()) target->StoreVariant(&v);
        VariantClear(&v);
        return;
    }
    VARTYPE type = target->VarType();
    if (ErrorPending()) return;
    if (type == VT_BSTR) {
        target->StoreString(*owned);   // takes the text
        *owned = nullptr;
        return;
    }
    bool converted;
    if (type == VT_BOOL || type == VT_DATE) {
        converted = TextToBooleanOrDate(text, type, &v);
    } else if (!SysStringLen(text)) {
        V_VT(&v) = VT_I2;
        V_I2(&v) = 0;
        converted = true;
    } else {
        converted = NumberFromString(text, &v);
    }
    if (converted) StoreVariantInto(&v, target);
    else RaiseError(ErrorCode::InputDoesNotMatchVar);
    VariantClear(&v);
}

// Operands: the number, then the variables. Each variable is evaluated only after the
// field before it was stored, so a field can give the index of the next target.
class TextInStatement final : public FileStatement {
public:
    TextInStatement(ExprNode **operands, uint32_t count, bool line)
        : FileStatement(static_cast<int>(Token::Input), operands, count), line_(line) {}

    void List(TextBuffer &out) const override {
        if (line_) out.Append(L"Line Input #");
        else out.Append(L"Input #");
        Operand(0)->List(out);
        for (uint32_t i = 1; i < Count(); ++i) {
            out.Append(L", ");
            Operand(i)->List(out);
        }
    }
    int Keyword() const override { return static_cast<int>(line_ ? Token::Line : Token::Input); }

    // State: 0 start; then 2k + 1 before variable k (from 1) is evaluated, 2k + 2
    // before its field is read.
    bool Step(Progress &progress) override {
        ValueStack *stack = current::valueStack;
        if (progress.state == kStateStart) {
            progress.state = 1;
            if (!Operand(0)->Execute()) return false;
            if (!StreamOf(stack->Top(), line_ ? kLineInModes : kTextInModes)) {
                stack->Pop();
                return false;
            }
        }
        for (;;) {
            uint32_t k = static_cast<uint32_t>(progress.state + 1) / 2;
            if (k >= Count()) break;
            if (progress.state % 2 == 1) {
                ++progress.state;
                if (!Operand(k)->Execute()) return false;
            }
            ++progress.state;
            ReadInto(stack->Top(2), stack->Top(1));
            stack->Pop();
            if (ErrorPending()) break;
        }
        stack->Pop();
        return StepFinished();
    }

private:
    void Act() override {}

    void ReadInto(Value *number, Value *target) const {
        FileStream *stream = StreamOf(number, line_ ? kLineInModes : kTextInModes);
        if (!stream) return;
        BSTR text = nullptr;
        FieldEnclosure enclosure = FieldEnclosure::None;
        bool variant = (target->KindFlags() & kKindVariantOrObject) != 0;
        bool read = line_ ? ReadLine(stream, &text) : ReadField(stream, variant, &text, &enclosure);
        if (read) StoreField(target, &text, enclosure, line_);
        SysFreeString(text);
    }

    bool line_;
};

// A variable that Input # may read into: no array, no user-defined type (10556);
// Line Input's must hold a String (10557).
ExprNode *ParseInputVariable(ExpressionParser &parser, bool line) {
    Compiler &compiler = CurrentCompiler();
    ExprNode *target = nullptr;
    if (IsNameToken(parser.Tokens().Current())) {
        NameBuffer buffer;
        NameToken name = TakeName(parser, buffer);
        target = ParseVariableTarget(parser, name);
    }
    if (!target) {
        compiler.Error(ErrorCode::ExpectingVarExpression);
        return nullptr;
    }
    TypeCode type = target->TypeOf();
    ErrorCode error = ErrorCode::None;
    if (IsArrayType(type) || IsUserType(type)) error = ErrorCode::ExpectingSimpleVarExpression;
    else if (line && type != type_code::String && type != type_code::Variant && !IsFixedStringType(type))
        error = ErrorCode::ExpectingScalarStringVar;
    if (error == ErrorCode::None) return target;
    compiler.Error(error);
    DestroyCode(target);
    return nullptr;
}

Statement *ParseTextIn(bool line) {
    FileParse parse;
    if (!parse.AddNumber(true) || !parse.lexer.Expect(Token::Comma)) return nullptr;
    do {
        if (!parse.Add(ParseInputVariable(parse.parser, line))) return nullptr;
    } while (!line && parse.lexer.Accept(Token::Comma));
    return parse.Make<TextInStatement>(line);
}

// Input # number, variable [, variable]...
class InputHandler final : public KeywordHandler {
public:
    int Keyword() const override { return static_cast<int>(Token::Input); }
    Statement *ParseStatement() const override { return ParseTextIn(false); }
};

// Line Input # number, variable
class LineHandler final : public KeywordHandler {
public:
    int Keyword() const override { return static_cast<int>(Token::Line); }
    Statement *ParseStatement() const override {
        if (!CurrentCompiler().Lex().Expect(Token::Input)) return nullptr;
        return ParseTextIn(true);
    }
};

// ---- Get and Put ----

// Operands: the number, the record (null when absent), the variable or value. The
// stream is positioned before the variable is evaluated; the value then transfers
// itself (Assign with the stream number as its source).
class RecordStatement final : public FileStatement {
public:
    RecordStatement(ExprNode **operands, uint32_t count, Token keyword)
        : FileStatement(static_cast<int>(keyword), operands, count) {}

    void List(TextBuffer &out) const override {
        ListKeyword(out);
        out.Append(L" #");
        Operand(0)->List(out);
        out.Append(L", ");
        if (Operand(1)) Operand(1)->List(out);
        out.Append(L", ");
        Operand(2)->List(out);
    }

    // State: 0 the number, 1 the record, 2 position and the variable, 3 transfer.
    bool Step(Progress &progress) override {
        ValueStack *stack = current::valueStack;
        if (progress.state == kStateStart) {
            progress.state = 1;
            if (!Operand(0)->Execute()) return false;
        }
        if (progress.state == 1) {
            progress.state = 2;
            if (Operand(1) && !Operand(1)->Execute()) return false;
        }
        if (progress.state == 2) {
            progress.state = 3;
            bool positioned = Position(stack);
            if (Operand(1)) stack->Pop();
            if (!positioned) {
                stack->Pop();
                return false;
            }
            if (!Operand(2)->Execute()) return false;
        }
        Transfer(stack->Top(2), stack->Top(1));
        stack->Pop(2);
        return StepFinished();
    }

private:
    void Act() override {}

    bool Position(ValueStack *stack) const {
        FileStream *stream = StreamOf(stack->Top(Operand(1) ? 2 : 1), kRecordModes);
        if (!stream) return false;
        long record = Operand(1) ? stack->Top()->GetLong() : 0;
        if (ErrorPending()) return false;
        if (Operand(1) && record <= 0) {
            RaiseError(ErrorCode::InvalidFunctionArgumentValue);
            return false;
        }
        return stream->BeginTransfer(record);
    }

    void Transfer(Value *number, Value *target) const {
        if (ErrorPending()) return;
        FileStream *stream = FindStream(number->GetInteger());
        bool read = Keyword() == static_cast<int>(Token::Get);
        target->Assign(number, read ? AssignMode::Get : AssignMode::Put);
        if (stream) stream->EndTransfer();
    }
};

// Get [#]number, [record], variable | Put [#]number, [record], value
class RecordHandler final : public KeywordHandler {
public:
    constexpr explicit RecordHandler(Token keyword) : keyword_(keyword) {}
    int Keyword() const override { return static_cast<int>(keyword_); }
    Statement *ParseStatement() const override {
        FileParse parse;
        Lexer &lexer = parse.lexer;
        if (!parse.AddNumber(false) || !lexer.Expect(Token::Comma)) return nullptr;
        if (lexer.Current() == Token::Comma) parse.AddOptional(nullptr);
        else if (!parse.AddOfType(type_code::Long)) return nullptr;
        if (!lexer.Expect(Token::Comma) || !parse.Add(ParseTarget(parse.parser))) return nullptr;
        return parse.Make<RecordStatement>(keyword_);
    }

private:
    // Put takes any value, Get a variable; nothing there is 10555.
    ExprNode *ParseTarget(ExpressionParser &parser) const {
        if (keyword_ == Token::Put && !AtStatementEnd()) return parser.ParseExpression(true);
        ExprNode *target = nullptr;
        if (keyword_ == Token::Get && IsNameToken(parser.Tokens().Current())) {
            NameBuffer buffer;
            NameToken name = TakeName(parser, buffer);
            target = ParseVariableTarget(parser, name);
        }
        if (!target) CurrentCompiler().Error(ErrorCode::ExpectingVarExpression);
        return target;
    }

    Token keyword_;
};

const TextOutHandler kPrintHandler(Token::Print);
const TextOutHandler kWriteHandler(Token::Write);
const InputHandler kInputHandler;
const LineHandler kLineHandler;
const RecordHandler kGetHandler(Token::Get);
const RecordHandler kPutHandler(Token::Put);

const KeywordHandler *const kFilesIoStatements[] = {
    &kPrintHandler, &kWriteHandler, &kInputHandler, &kLineHandler, &kGetHandler, &kPutHandler, nullptr,
};

}  // namespace

const HandlerFamily kFilesIoFamily = {nullptr, nullptr, kFilesIoStatements};

}  // namespace qv
