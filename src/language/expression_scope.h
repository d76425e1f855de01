// What the expression parser asks of the code around it: the names visible where an
// expression is compiled (the signature of a callee whose arguments it parses is the
// engine's CalleeSignature, engine/call.h).
//
// The parser owns the order in which a name is tried (variable or named constant,
// Dialog, procedure or builtin, `.` of a With block, global object, implicit variable);
// the compiler's scopes answer each question for their own level (procedure, module,
// other loaded modules, builtins, extensions). Each answer either builds the factor,
// consuming what follows the name (indexes, arguments, members), or declines without
// consuming anything, so that the next kind can be tried.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include "core/tokens.h"
#include "values/type_code.h"

namespace qv {

class ExprNode;
class ExpressionParser;

// A name at the start of a factor, as the lexer delivered it, with the type character
// written after it (VT_EMPTY when none). The lexer stands after the type character.
struct NameToken {
    Token token = Token::Id;
    const wchar_t *text = L"";
    int length = 0;
    VARTYPE typeCharacter = VT_EMPTY;
    int column = 0;
};

// The outcome of one lookup: not this kind of name (nothing consumed), a factor built,
// or an error already reported (the expression fails).
enum class Lookup { NotFound, Found, Failed };

class ExpressionScope {
public:
    // A variable or named constant (procedure parameters, locals and constants, then the
    // module's variables and constants, then public variables of other loaded modules).
    // Inside a procedure that returns a value its own name is not a variable here.
    virtual Lookup Variable(ExpressionParser &parser, const NameToken &name, ExprNode **factor) = 0;
    // `Dialog` `(` user-dialog variable [`,` Integer expression] `)`; the lexer stands
    // after `Dialog`.
    virtual Lookup DialogCall(ExpressionParser &parser, ExprNode **factor) = 0;
    // A procedure of the module, of another loaded module, then a builtin function; the
    // arguments follow. Subs, blocked builtins and wrong type characters are reported
    // here (10581, 10540, 10523).
    virtual Lookup Procedure(ExpressionParser &parser, const NameToken &name, ExprNode **factor) = 0;
    // `.` at the start of a factor: the object of the innermost open With block, then its
    // member access (10609 outside any With); the lexer stands on the `.`.
    virtual Lookup WithMember(ExpressionParser &parser, ExprNode **factor) = 0;
    // A global object the host provides, or a dotted name the host knows as one.
    virtual Lookup GlobalObject(ExpressionParser &parser, const NameToken &name, ExprNode **factor) = 0;
    // Any other name: an implicit variable of the current procedure (10608 under Option
    // Explicit, 10607 when `(` follows).
    virtual Lookup ImplicitVariable(ExpressionParser &parser, const NameToken &name,
                                    ExprNode **factor) = 0;

protected:
    ~ExpressionScope() = default;
};

}  // namespace qv
