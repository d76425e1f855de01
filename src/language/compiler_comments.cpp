// The framework's comment handlers: runs of comment lines at module level and Rem.
#include "language/compiler.h"
#include "language/keyword_registry.h"

namespace qv {
namespace {

bool IsCommentLineStart(Token token) {
    return token == Token::EndOfLine || token == Token::Apostrophe || token == Token::Rem;
}

// One line of a module comment run: a blank, an apostrophe comment or Rem text.
bool AddCommentLine(Lexer &lexer, ModuleComment &item) {
    if (lexer.Current() == Token::Rem) {
        lexer.Advance();
        std::wstring_view rest = lexer.RestOfLine();
        wchar_t line[Lexer::kTokenCapacity + 4] = L"Rem";
        size_t length = 3;
        if (!rest.empty()) line[length++] = L' ';
        // Rem text longer than a token buffer is kept by the ordinary allocation below.
        if (rest.size() + length >= sizeof(line) / sizeof(line[0])) {
            TextBuffer text;
            text.Append(line, static_cast<uint32_t>(length));
            text.Append(rest.data(), static_cast<uint32_t>(rest.size()));
            return item.AddLine(text.Text(), text.Length());
        }
        for (wchar_t c : rest) line[length++] = c;
        return item.AddLine(line, static_cast<uint32_t>(length));
    }
    std::wstring_view rest = lexer.Current() == Token::Apostrophe ? lexer.RestOfLine()
                                                                  : std::wstring_view();
    return item.AddLine(rest.data(), static_cast<uint32_t>(rest.size()));
}

// Consecutive blank, apostrophe-comment and Rem lines at module level: one item.
class CommentLinesHandler final : public KeywordHandler {
public:
    int Keyword() const override { return static_cast<int>(Token::Apostrophe); }
    Statement *ParseItem(int scope, bool &handled) const override {
        Compiler &compiler = CurrentCompiler();
        Lexer &lexer = compiler.Lex();
        handled = scope == 0 && IsCommentLineStart(lexer.Current());
        if (!handled) return nullptr;
        ModuleComment *item = ModuleComment::Create();
        while (item) {
            if (!AddCommentLine(lexer, *item)) compiler.Error(ErrorCode::OutOfMemory);
            lexer.SkipRestOfLine();
            lexer.NextLine();
            if (lexer.AtEnd() || !IsCommentLineStart(lexer.Current())) break;
        }
        if (!item) compiler.Error(ErrorCode::OutOfMemory);
        compiler.ItemEndedLine();
        return item;
    }
};

// Rem text: the rest of the line, kept as a comment.
class RemHandler final : public KeywordHandler {
public:
    int Keyword() const override { return static_cast<int>(Token::Rem); }
    Statement *ParseLine() const override { return ParseStatement(); }
    Statement *ParseStatement() const override {
        Compiler &compiler = CurrentCompiler();
        Lexer &lexer = compiler.Lex();
        std::wstring_view rest = lexer.RestOfLine();
        Comment *comment = Comment::Create(rest.data(), static_cast<uint32_t>(rest.size()), true);
        lexer.SkipRestOfLine();
        if (!comment) compiler.Error(ErrorCode::OutOfMemory);
        return comment;
    }
};

const CommentLinesHandler kCommentLinesHandler;
const RemHandler kRemHandler;

const ModuleItemRegistration kFrameworkItems[] = {
    {&kCommentLinesHandler, ModuleItemRank::CommentLines},
    {nullptr, ModuleItemRank::CommentLines},
};
const KeywordHandler *const kFrameworkLineStatements[] = {&kRemHandler, nullptr};
const KeywordHandler *const kFrameworkStatements[] = {&kRemHandler, nullptr};

}  // namespace

const HandlerFamily kFrameworkFamily = {kFrameworkItems, kFrameworkLineStatements,
                                        kFrameworkStatements};

}  // namespace qv
