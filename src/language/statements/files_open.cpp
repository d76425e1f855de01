// Open, Close, Seek, Lock, Unlock and Name, and the operand statement every file
// statement is built on.
#include "language/statements/files_open.h"

#include <limits.h>
#include <wchar.h>

#include "engine/code_pool.h"
#include "core/condition_flags.h"
#include "core/raise.h"
#include "core/current.h"
#include "engine/text_buffer.h"
#include "values/value_stack.h"
#include "language/compiler.h"
#include "language/expression.h"
#include "language/statements/file_stream.h"
#include "language/statements/procedures_scope.h"
#include "language/statements/stream_table.h"
#include "values/value.h"
#include "values/variant_conversion.h"

namespace qv {

// ---- Shared parts. ----

bool AtStatementEnd() {
    Token token = CurrentCompiler().Lex().Current();
    return token == Token::EndOfLine || token == Token::Colon || token == Token::Apostrophe ||
           token == Token::Else || token == Token::Rem;
}

namespace {

bool IntegerTyped(TypeCode type) {
    return type == type_code::Byte || type == type_code::Integer || type == type_code::Long ||
           type == type_code::Variant;
}

}  // namespace

ExprNode *ParseStreamNumber(ExpressionParser &parser, bool hashRequired) {
    Compiler &compiler = CurrentCompiler();
    if (parser.Tokens().Accept(Token::Hash)) return parser.ParseExpressionOfType(type_code::Integer);
    if (hashRequired) {
        compiler.Error(ErrorCode::ExpectingHash);
        return nullptr;
    }
    ExprNode *number = parser.ParseExpression(true);
    if (number && !IntegerTyped(number->TypeOf())) {
        compiler.Error(ErrorCode::ExpectingIntegerStreamNumberExpression);
        DestroyCode(number);
        return nullptr;
    }
    return number;
}

FileStream *StreamOf(Value *number, int allowedModes) {
    short n = number->GetInteger();
    if (ErrorPending()) return nullptr;
    FileStream *stream = FindStream(n);
    if (!stream) {
        RaiseError(ErrorCode::FileNotOpen);
        return nullptr;
    }
    if (!(static_cast<int>(stream->Mode()) & allowedModes)) {
        RaiseError(ErrorCode::FileOpenedInWrongMode);
        return nullptr;
    }
    return stream;
}

ExprNode **CopyOperands(std::vector<ExprNode *> &operands) {
    size_t slots = operands.empty() ? 1 : operands.size();
    auto **block = static_cast<ExprNode **>(Allocate(slots * sizeof(ExprNode *)));
    if (!block) {
        CurrentCompiler().Error(ErrorCode::OutOfMemory);
        AbandonOperands(operands);
        return nullptr;
    }
    block[0] = nullptr;
    for (size_t i = 0; i < operands.size(); ++i) block[i] = operands[i];
    operands.clear();
    return block;
}

void FreeOperands(ExprNode **block, uint32_t count) {
    for (uint32_t i = count; i-- > 0;) DestroyCode(block[i]);
    Free(block, (count ? count : 1) * sizeof(ExprNode *));
}

void AbandonOperands(std::vector<ExprNode *> &operands) {
    for (ExprNode *operand : operands) DestroyCode(operand);
    operands.clear();
}

FileParse::FileParse()
    : compiler(CurrentCompiler()), lexer(compiler.Lex()), parser(compiler.Lex(), BodyScope(), compiler) {}

// ---- FileStatement. ----

void FileStatement::Destroy() {
    FreeOperands(operands_, count_);
    delete this;
}

// State: the index of the next operand plus one. Act runs once all are on the
// ValueStack and no error is pending; they are popped whatever happened.
bool FileStatement::Step(Progress &progress) {
    if (progress.state == kStateStart) progress.state = 1;
    while (static_cast<uint32_t>(progress.state) <= count_) {
        ExprNode *operand = operands_[progress.state - 1];
        ++progress.state;
        if (operand && !operand->Execute()) return false;
    }
    if (!ErrorPending()) Act();
    current::valueStack->Pop(Present());
    return StepFinished();
}

uint32_t FileStatement::Present() const {
    uint32_t n = 0;
    for (uint32_t i = 0; i < count_; ++i) n += operands_[i] != nullptr;
    return n;
}

Value *FileStatement::OperandValue(uint32_t i) const {
    if (i >= count_ || !operands_[i]) return nullptr;
    uint32_t fromTop = 0;
    for (uint32_t k = i; k < count_; ++k) fromTop += operands_[k] != nullptr;
    return current::valueStack->Top(fromTop);
}

void FileStatement::ListKeyword(TextBuffer &out) const { out.Append(TokenText(keyword_)); }

namespace {

// The words of the lock and access clauses, in the order their bits count.
const wchar_t *const kAccessWords[] = {L"", L"Read", L"Write", L"Read Write"};

// Read | Write | Read Write: the access bits, or 0 after 10631.
int ParseAccessWords() {
    Lexer &lexer = CurrentCompiler().Lex();
    if (lexer.Accept(Token::Read)) return lexer.Accept(Token::Write) ? kAccessRead | kAccessWrite : kAccessRead;
    if (lexer.Accept(Token::Write)) return kAccessWrite;
    CurrentCompiler().Error(ErrorCode::ExpectingReadWrite);
    return 0;
}

// The mode words in the order of their listing; the row gives the mode.
struct ModeWord {
    Token token;
    StreamMode mode;
};
constexpr ModeWord kModeWords[] = {
    {Token::Input, StreamMode::Input},   {Token::Output, StreamMode::Output},
    {Token::Random, StreamMode::Random}, {Token::Append, StreamMode::Append},
    {Token::Binary, StreamMode::Binary},
};

const wchar_t *ModeText(StreamMode mode) {
    for (const ModeWord &word : kModeWords)
        if (word.mode == mode) return TokenText(word.token);
    return L"";
}

// ---- Open ----

class OpenStatement final : public FileStatement {
public:
    // Operands: file, number, length (null when absent).
    OpenStatement(ExprNode **operands, uint32_t count, OpenRequest request)
        : FileStatement(static_cast<int>(Token::Open), operands, count), request_(request) {}

    void List(TextBuffer &out) const override {
        ListKeyword(out);
        out.Append(L' ');
        Operand(0)->List(out);
        out.Append(L" For ");
        out.Append(ModeText(request_.mode));
        if (request_.access) {
            out.Append(L" Access ");
            out.Append(kAccessWords[request_.access]);
        }
        if (request_.lock == StreamLock::Shared) out.Append(L" Shared");
        else if (request_.lock != StreamLock::None) {
            out.Append(L" Lock ");
            out.Append(kAccessWords[static_cast<int>(request_.lock) - 1]);
        }
        out.Append(L" As ");
        Operand(1)->List(out);
        if (Operand(2)) {
            out.Append(L" Len = ");
            Operand(2)->List(out);
        }
    }

private:
    void Act() override {
        BSTR path = OperandValue(0)->GetString(true);
        short number = ErrorPending() ? 0 : OperandValue(1)->GetInteger();
        short length = Operand(2) && !ErrorPending() ? OperandValue(2)->GetInteger() : 1;
        if (!ErrorPending()) Open(path, number, length);
        SysFreeString(path);
    }

    void Open(BSTR path, short number, short length) const {
        if (length <= 0) return RaiseError(ErrorCode::ExpectingLengthInRange1);
        if (number < kFirstStream || number > kLastStream) return RaiseError(ErrorCode::ExpectingStreamNumberInRange);
        if (FindStream(number)) return RaiseError(ErrorCode::StreamNumberAlreadyOpen);
        OpenRequest request = request_;
        request.recordLength = length;
        ErrorCode error = ErrorCode::None;
        FileStream *stream = FileStream::Open(path, SysStringLen(path), request, &error);
        if (!stream) return RaiseError(error);
        AddStream(number, stream);
    }

    OpenRequest request_;
};

// Open file For mode [Access access] [Shared | Lock lock] As [#]number [Len = length]
class OpenHandler final : public KeywordHandler {
public:
    int Keyword() const override { return static_cast<int>(Token::Open); }
    Statement *ParseStatement() const override {
        FileParse parse;
        Lexer &lexer = parse.lexer;
        OpenRequest request;
        if (!parse.AddOfType(type_code::String) || !lexer.Expect(Token::For) || !ParseMode(&request) ||
            !ParseClauses(&request) || !lexer.Expect(Token::As) || !parse.AddNumber(false))
            return nullptr;
        if (lexer.Accept(Token::Len)) {
            if (!lexer.Expect(Token::Equal) || !parse.AddOfType(type_code::Integer)) return nullptr;
        } else if (request.mode == StreamMode::Random) {
            lexer.Expect(Token::Len);
            return nullptr;
        } else {
            parse.AddOptional(nullptr);
        }
        return parse.Make<OpenStatement>(request);
    }

private:
    static bool ParseMode(OpenRequest *request) {
        Lexer &lexer = CurrentCompiler().Lex();
        for (const ModeWord &word : kModeWords)
            if (lexer.Accept(word.token)) {
                request->mode = word.mode;
                return true;
            }
        CurrentCompiler().Error(ErrorCode::ExpectingInputOutputAppendBinary);
        return false;
    }

    // Access only for Binary and Random; then Shared or a Lock clause.
    static bool ParseClauses(OpenRequest *request) {
        Lexer &lexer = CurrentCompiler().Lex();
        bool direct = request->mode == StreamMode::Binary || request->mode == StreamMode::Random;
        if (direct && lexer.Accept(Token::Access) && !(request->access = ParseAccessWords())) return false;
        if (lexer.Accept(Token::Shared)) {
            request->lock = StreamLock::Shared;
        } else if (lexer.Accept(Token::Lock)) {
            int words = ParseAccessWords();
            if (!words) return false;
            request->lock = static_cast<StreamLock>(words + 1);
        }
        return true;
    }
};

// ---- Close ----

class CloseStatement final : public FileStatement {
public:
    CloseStatement(ExprNode **operands, uint32_t count)
        : FileStatement(static_cast<int>(Token::Close), operands, count) {}

    void List(TextBuffer &out) const override {
        ListKeyword(out);
        for (uint32_t i = 0; i < Count(); ++i) {
            out.Append(i ? L", " : L" ");
            Operand(i)->List(out);
        }
    }

private:
    void Act() override {
        if (Count() == 0) return CloseSharedStreams();
        for (uint32_t i = 0; i < Count() && !ErrorPending(); ++i) {
            short number = OperandValue(i)->GetInteger();
            if (!ErrorPending()) CloseStream(number);
        }
    }
};

// Close [[#]number [, [#]number]...]
class CloseHandler final : public KeywordHandler {
public:
    int Keyword() const override { return static_cast<int>(Token::Close); }
    Statement *ParseStatement() const override {
        FileParse parse;
        if (!AtStatementEnd()) {
            do {
                if (!parse.AddNumber(false)) return nullptr;
            } while (parse.lexer.Accept(Token::Comma));
        }
        return parse.Make<CloseStatement>();
    }
};

// ---- Seek ----

class SeekStatement final : public FileStatement {
public:
    SeekStatement(ExprNode **operands, uint32_t count)
        : FileStatement(static_cast<int>(Token::Seek), operands, count) {}

    void List(TextBuffer &out) const override {
        ListKeyword(out);
        out.Append(L" #");
        Operand(0)->List(out);
        out.Append(L", ");
        Operand(1)->List(out);
    }

private:
    void Act() override {
        FileStream *stream = StreamOf(OperandValue(0), ~0);
        long position = stream ? OperandValue(1)->GetLong() : 0;
        if (stream && !ErrorPending()) stream->SeekTo(position);
    }
};

// Seek [#]number, position
class SeekHandler final : public KeywordHandler {
public:
    int Keyword() const override { return static_cast<int>(Token::Seek); }
    Statement *ParseStatement() const override {
        FileParse parse;
        if (!parse.AddNumber(false) || !parse.lexer.Expect(Token::Comma) || !parse.AddOfType(type_code::Long))
            return nullptr;
        return parse.Make<SeekStatement>();
    }
};

// ---- Lock and Unlock ----

class LockStatement final : public FileStatement {
public:
    // Operands: number, start, end (null when absent).
    LockStatement(ExprNode **operands, uint32_t count, Token keyword)
        : FileStatement(static_cast<int>(keyword), operands, count) {}

    void List(TextBuffer &out) const override {
        ListKeyword(out);
        out.Append(L" #");
        Operand(0)->List(out);
        if (!Operand(1) && !Operand(2)) return;
        out.Append(L',');
        if (Operand(1)) {
            out.Append(L' ');
            Operand(1)->List(out);
        }
        if (Operand(2)) {
            out.Append(L" To ");
            Operand(2)->List(out);
        }
    }

private:
    void Act() override {
        FileStream *stream = StreamOf(OperandValue(0), ~0);
        if (!stream) return;
        long start = Operand(1) ? OperandValue(1)->GetLong() : 1;
        long end = Operand(2) ? OperandValue(2)->GetLong() : Operand(1) ? start : LONG_MAX;
        if (!ErrorPending()) stream->Lock(start, end, Keyword() == static_cast<int>(Token::Lock));
    }
};

// Lock [#]number [, [start] [To end]] | Unlock with the same operands
class LockHandler final : public KeywordHandler {
public:
    constexpr explicit LockHandler(Token keyword) : keyword_(keyword) {}
    int Keyword() const override { return static_cast<int>(keyword_); }
    Statement *ParseStatement() const override {
        FileParse parse;
        Lexer &lexer = parse.lexer;
        if (!parse.AddNumber(false)) return nullptr;
        bool range = lexer.Accept(Token::Comma);
        if (range && lexer.Current() != Token::To) {
            if (!parse.AddOfType(type_code::Long)) return nullptr;
        } else {
            parse.AddOptional(nullptr);
        }
        if (range && lexer.Accept(Token::To)) {
            if (!parse.AddOfType(type_code::Long)) return nullptr;
        } else {
            parse.AddOptional(nullptr);
        }
        return parse.Make<LockStatement>(keyword_);
    }

private:
    Token keyword_;
};

// ---- Name ----

bool HasNul(BSTR text) { return wmemchr(text, L'\0', SysStringLen(text)) != nullptr; }

class NameStatement final : public FileStatement {
public:
    NameStatement(ExprNode **operands, uint32_t count)
        : FileStatement(static_cast<int>(Token::Name), operands, count) {}

    void List(TextBuffer &out) const override {
        ListKeyword(out);
        out.Append(L' ');
        Operand(0)->List(out);
        out.Append(L" As ");
        Operand(1)->List(out);
    }

private:
    void Act() override {
        BSTR from = OperandValue(0)->GetString(true);
        BSTR to = ErrorPending() ? nullptr : OperandValue(1)->GetString(true);
        if (!ErrorPending() && (!SysStringLen(from) || !SysStringLen(to) || HasNul(from) || HasNul(to) ||
                                !MoveFileW(from, to)))
            RaiseError(ErrorCode::FileCouldNotRenamed);
        SysFreeString(from);
        SysFreeString(to);
    }
};

// Name old As new
class NameHandler final : public KeywordHandler {
public:
    int Keyword() const override { return static_cast<int>(Token::Name); }
    Statement *ParseStatement() const override {
        FileParse parse;
        if (!parse.AddOfType(type_code::String) || !parse.lexer.Expect(Token::As) ||
            !parse.AddOfType(type_code::String))
            return nullptr;
        return parse.Make<NameStatement>();
    }
};

const OpenHandler kOpenHandler;
const CloseHandler kCloseHandler;
const SeekHandler kSeekHandler;
const LockHandler kLockHandler(Token::Lock);
const LockHandler kUnlockHandler(Token::Unlock);
const NameHandler kNameHandler;

const KeywordHandler *const kFilesOpenStatements[] = {
    &kOpenHandler, &kCloseHandler, &kSeekHandler, &kLockHandler, &kUnlockHandler, &kNameHandler, nullptr,
};

}  // namespace

const HandlerFamily kFilesOpenFamily = {nullptr, nullptr, kFilesOpenStatements};

}  // namespace qv
