// Reading a handler prototype: the header of the procedure a handler object will call,
// as the host writes it, into the signature binding compares.
#include "macros/handler_prototype.h"

#include <new>
#include <string>

#include "language/builtin_call.h"
#include "language/lexer.h"
#include "language/statements/declarations.h"
#include "macros/module_registry.h"

namespace qv {

namespace {

// A prototype is right or it makes no handler: what is wrong with it is never reported.
class SilentSink final : public LexErrorSink {
public:
    void LexError(int, const wchar_t *, int) override { failed = true; }
    bool failed = false;
};

class PrototypeReader {
public:
    PrototypeReader(const ModuleSet *modules, Lexer &lexer) : modules_(modules), lexer_(lexer) {}

    // [Public] Sub|Function name[type character] [( parameters )] [As type]
    bool Read(HandlerPrototype &p) {
        lexer_.Accept(Token::Public);
        if (lexer_.Accept(Token::Function)) p.function = true;
        else if (!lexer_.Accept(Token::Sub)) return false;
        if (!ReadName(p)) return false;
        TypeCode typed = p.function ? TypeOfTypeCharacter(lexer_.TakeTypeCharacter()) : 0;
        if (lexer_.Accept(Token::LeftParen) && !ReadParameters(p)) return false;
        if (p.function) {
            p.resultType = typed ? typed : ReadAsType();
            if (!p.resultType || IsUserType(p.resultType) || IsFixedStringType(p.resultType))
                return false;
        }
        return lexer_.Current() == Token::EndOfLine;
    }

private:
    // A plain name that no loaded module's procedure and no builtin has taken.
    bool ReadName(HandlerPrototype &p) {
        Token token = lexer_.Current();
        if (!IsNameToken(token) || IsBuiltinToken(token)) return false;
        std::wstring name(lexer_.Text(), static_cast<size_t>(lexer_.TextLength()));
        for (Module *m = modules_ ? modules_->first : nullptr; m; m = m->next)
            if (m->code.FindProcedure(name.c_str())) return false;
        p.name = SysAllocStringLen(name.data(), static_cast<UINT>(name.size()));
        lexer_.Advance();
        return p.name != nullptr;
    }

    // "As" and a type keyword or a known class; 0 when missing or unknown.
    TypeCode ReadAsType() {
        if (!lexer_.Accept(Token::As)) return 0;
        Token token = lexer_.Current();
        TypeCode type = BasicTypeOf(token);
        if (!type && IsNameToken(token)) type = ObjectClassNamed(lexer_.Text());
        if (!type) return 0;
        lexer_.Advance();
        // String * n is a fixed-length string, which no prototype may use.
        if (token == Token::String && lexer_.Current() == Token::Star) return 0;
        return type;
    }

    bool ReadParameters(HandlerPrototype &p) {
        if (lexer_.Accept(Token::RightParen)) return true;
        bool optionalSeen = false;
        for (;;) {
            if (p.parameterCount >= HandlerPrototype::kMaxParameters || p.paramArray) return false;
            if (!ReadParameter(p, p.parameterCount, optionalSeen)) return false;
            ++p.parameterCount;
            if (lexer_.Accept(Token::RightParen)) return true;
            if (!lexer_.Accept(Token::Comma)) return false;
        }
    }

    // [Optional] [ByRef|ByVal] | ParamArray; name[type character][()] [As type]
    bool ReadParameter(HandlerPrototype &p, int index, bool &optionalSeen) {
        bool optional = lexer_.Accept(Token::Optional);
        if (optionalSeen && !optional) return false;
        optionalSeen = optional;
        bool byValue = lexer_.Accept(Token::ByVal);
        bool byReference = !byValue && lexer_.Accept(Token::ByRef);
        bool collects = !optional && !byValue && !byReference && lexer_.Accept(Token::ParamArray);
        if (!IsNameToken(lexer_.Current())) return false;
        lexer_.Advance();
        TypeCode type = TypeOfTypeCharacter(lexer_.TakeTypeCharacter());
        bool array = false;
        if (lexer_.Accept(Token::LeftParen)) {
            if (!lexer_.Accept(Token::RightParen)) return false;
            array = true;
        }
        if (!type) type = ReadAsType();
        if (!type || IsUserType(type) || IsFixedStringType(type)) return false;
        if ((optional || collects) && type != type_code::Variant) return false;
        if (collects && !array) return false;
        if (array && byValue) return false;
        p.parameterTypes[index] = array ? WithDimensions(type, type_code::kAnyDimensions) : type;
        if (!byValue) p.byReferenceMask |= 1u << index;
        if (optional) p.optionalMask |= 1u << index;
        p.paramArray = collects;
        return true;
    }

    const ModuleSet *modules_;
    Lexer &lexer_;
};

// The prototype's text as kept: "Public " first unless it begins with Public.
BSTR KeptText(BSTR text) {
    UINT length = SysStringLen(text);
    bool isPublic = length >= 6 && _wcsnicmp(text, L"Public", 6) == 0;
    if (isPublic) return SysAllocStringLen(text, length);
    std::wstring kept = L"Public ";
    kept.append(text, length);
    return SysAllocStringLen(kept.data(), static_cast<UINT>(kept.size()));
}

}  // namespace

HandlerPrototype *ReadHandlerPrototype(const ModuleSet *modules, BSTR text) {
    if (!text || SysStringLen(text) == 0) return nullptr;
    SilentSink sink;
    Lexer lexer(sink);
    if (!lexer.SetText(text, SysStringLen(text))) return nullptr;
    auto *prototype = new (std::nothrow) HandlerPrototype();
    if (!prototype) return nullptr;
    PrototypeReader reader(modules, lexer);
    bool read = reader.Read(*prototype) && !sink.failed;
    if (read) prototype->text = KeptText(text);
    if (!read || !prototype->text) {
        DestroyHandlerPrototype(prototype);
        return nullptr;
    }
    return prototype;
}

void DestroyHandlerPrototype(HandlerPrototype *prototype) {
    if (!prototype) return;
    SysFreeString(prototype->text);
    SysFreeString(prototype->name);
    delete prototype;
}

}  // namespace qv
