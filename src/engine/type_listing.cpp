// Listing the names and types of declarations: type names, variables with their bounds,
// procedure headers; and the type names written after As.
#include "engine/type_listing.h"

#include <wctype.h>

#include "core/engine_hooks.h"
#include "core/tokens.h"
#include "engine/compiler_symbols.h"
#include "engine/text_buffer.h"
#include "values/user_type.h"

namespace qv {

namespace {

// The type names after As, each with its TypeCode; lookups go either way, so the order
// does not matter.
struct TypeName {
    Token token;
    TypeCode type;
};

constexpr TypeName kTypeNames[] = {
    {Token::Boolean, type_code::Boolean}, {Token::Byte, type_code::Byte},
    {Token::Currency, type_code::Currency}, {Token::Date, type_code::Date},
    {Token::Double, type_code::Double}, {Token::Integer, type_code::Integer},
    {Token::Long, type_code::Long}, {Token::Object, type_code::Object},
    {Token::Single, type_code::Single}, {Token::String, type_code::String},
    {Token::Variant, type_code::Variant},
};

void ListParameter(TextBuffer &out, const VariableSymbol &parameter, const ParameterInfo &info) {
    if (info.marker == ParameterMarker::ParamArray) out.Append(L"ParamArray ");
    else if (info.marker == ParameterMarker::Optional) out.Append(L"Optional ");
    else if (info.byValue) out.Append(L"ByVal ");
    out.Append(parameter.name);
    if (IsArrayType(parameter.type)) out.Append(L"()");
    out.Append(L" As ");
    ListTypeName(out, ElementType(parameter.type), parameter.layout);
}

}  // namespace

bool IsBasicTypeName(Token token) {
    for (const TypeName &row : kTypeNames)
        if (row.token == token) return true;
    return false;
}

TypeCode BasicTypeOf(Token token) {
    for (const TypeName &row : kTypeNames)
        if (row.token == token) return row.type;
    return 0;
}

void ListTypeName(TextBuffer &out, TypeCode type, const UserTypeLayout *layout) {
    TypeCode element = ElementType(type);
    if (IsFixedStringType(element)) {
        out.Append(L"String * ");
        out.AppendNumber(FixedStringLength(element));
        return;
    }
    if (IsUserType(element)) {
        const UserTypeLayout *found = layout ? layout : FindUserType(element);
        out.Append(found && found->name ? found->name : L"Object");
        return;
    }
    for (const TypeName &row : kTypeNames)
        if (row.type == element) {
            out.Append(TokenText(row.token));
            return;
        }
    // A class lists by its entry's name, bracketed unless it is a plain name.
    const wchar_t *name = IsObjectType(element) && element != type_code::Object && Hooks().objectClassName
                              ? Hooks().objectClassName(element)
                              : nullptr;
    if (!name) return out.Append(TokenText(Token::Object));
    bool plain = iswalpha(name[0]) != 0;
    for (const wchar_t *p = name; *p && plain; ++p) plain = iswalnum(*p) || *p == L'_';
    if (!plain) out.Append(L'[');
    out.Append(name);
    if (!plain) out.Append(L']');
}

void ListBounds(TextBuffer &out, const ArrayBounds &bounds) {
    if (bounds.dimensions == 0) return;
    out.Append(L'(');
    for (int d = 0; d < bounds.dimensions; ++d) {
        if (d) out.Append(L", ");
        if (bounds.lower[d] != 0) {
            out.AppendNumber(bounds.lower[d]);
            out.Append(L" To ");
        }
        out.AppendNumber(bounds.upper[d]);
    }
    out.Append(L')');
}

void ListVariable(TextBuffer &out, const VariableSymbol &variable) {
    out.Append(variable.name);
    ListBounds(out, variable.bounds);
    out.Append(L" As ");
    ListTypeName(out, variable.type, variable.layout);
}

void ListProcedureHeader(TextBuffer &out, const ProcedureSymbol &procedure) {
    if (procedure.scope == -1 || procedure.scope == 1) {
        out.Append(TokenText(procedure.scope < 0 ? Token::Private : Token::Public));
        out.Append(L' ');
    }
    out.Append(TokenText(procedure.keyword));
    out.Append(L' ');
    if (procedure.propertyKind) {
        out.Append(TokenText(procedure.propertyKind));
        out.Append(L' ');
    }
    out.Append(procedure.name);
    out.Append(L'(');
    for (uint32_t i = 0; i < procedure.parameters.Count(); ++i) {
        if (i) out.Append(L", ");
        ListParameter(out, *procedure.parameters.At(i), procedure.parameterInfo[i]);
    }
    out.Append(L')');
    if (procedure.resultType) {
        out.Append(L" As ");
        ListTypeName(out, procedure.resultType, nullptr);
    }
    // The header comment is listed by the commented statement that wraps the start
    // marker in the line array.
}

}  // namespace qv
