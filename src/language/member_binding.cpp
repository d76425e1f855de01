// Compile-time member binding through the classes' binding interfaces, and the hooks that
// make registered classes usable: As class names, the default member type for the
// compatibility rule, and the interface a typed object variable requires.
#include "language/member_binding.h"

#include <string>
#include <vector>

#include "automation/introspection.h"
#include "core/call_out.h"
#include "core/current.h"
#include "core/engine_context.h"
#include "language/compiler.h"
#include "language/expression.h"
#include "language/extensions.h"
#include "values/value_classes.h"

namespace qv {

namespace {

// Default members of a class may again be of a known class; binding follows a few
// links at most, so classes whose default members form a cycle end.
constexpr int kDefaultLinks = 8;
// How many leading arguments have a mismatch error number of their own; later ones share the
// general error.
constexpr int kTypeMismatchParameters = 9;

const TypeEntry *ClassEntry(TypeCode classCode) {
    EngineContext *context = current::context;
    if (!context || !context->extensions || !IsObjectType(classCode) || IsArrayType(classCode)) return nullptr;
    return context->extensions->FindClass(classCode);
}

const TypeEntry *NamedEntry(const wchar_t *name) {
    EngineContext *context = current::context;
    if (!context || !context->extensions) return nullptr;
    const TypeEntry *entry = context->extensions->FindType(name);
    return entry && entry->type ? entry : nullptr;
}

// The invocation flags of the first and of the second attempt for each kind.
struct KindFlags {
    BindKind kind;
    WORD first;
    WORD second;
};

// The second attempt widens the search. A put falls back to reading because the member may return
// an object whose default member takes the value; a call falls back to a property get so that
// BindFunction can report CallProperty instead of a missing member.
constexpr KindFlags kKindFlags[] = {
    {BindKind::Value, INVOKE_FUNC | INVOKE_PROPERTYGET, INVOKE_PROPERTYPUT},
    {BindKind::Put, INVOKE_PROPERTYPUT, INVOKE_FUNC | INVOKE_PROPERTYGET},
    {BindKind::PutRef, INVOKE_PROPERTYPUTREF, INVOKE_FUNC | INVOKE_PROPERTYGET},
    {BindKind::Call, INVOKE_FUNC, INVOKE_PROPERTYGET},
};

const KindFlags &FlagsOf(BindKind kind) {
    for (const KindFlags &row : kKindFlags)
        if (row.kind == kind) return row;
    // A kind without a row is treated as Value.
    return kKindFlags[0];
}

// A member bound through a binding interface: a function or a variable description
// with the type information that owns it.
struct Bound {
    ITypeInfo *type = nullptr;
    DESCKIND kind = DESCKIND_NONE;
    // A union: kind tells which pointer is in use and therefore how it must be released.
    BINDPTR pointer = {};

    ~Bound() { Clear(); }
    void Clear() {
        if (kind == DESCKIND_FUNCDESC && pointer.lpfuncdesc && type) type->ReleaseFuncDesc(pointer.lpfuncdesc);
        if ((kind == DESCKIND_VARDESC || kind == DESCKIND_IMPLICITAPPOBJ) && pointer.lpvardesc && type)
            type->ReleaseVarDesc(pointer.lpvardesc);
        if (kind == DESCKIND_TYPECOMP && pointer.lptcomp) ReleaseOut(pointer.lptcomp);
        ReleaseOut(type);
        type = nullptr;
        kind = DESCKIND_NONE;
        pointer = {};
    }
    bool Function() const { return kind == DESCKIND_FUNCDESC && pointer.lpfuncdesc && type; }
    bool Variable() const {
        return (kind == DESCKIND_VARDESC || kind == DESCKIND_IMPLICITAPPOBJ) && pointer.lpvardesc && type;
    }
    bool Try(ITypeComp *comp, const std::wstring &name, WORD flags) {
        Clear();
        ULONG hash = LHashValOfNameSys(SYS_WIN32, LOCALE_USER_DEFAULT, name.c_str());
        HRESULT hr = comp->Bind(const_cast<LPOLESTR>(name.c_str()), hash, flags, &type, &kind, &pointer);
        if (SUCCEEDED(hr) && (Function() || Variable())) return true;
        if (FAILED(hr)) {
            type = nullptr;
            kind = DESCKIND_NONE;
            pointer = {};
        }
        Clear();
        return false;
    }
};

bool IsKnownClass(TypeCode t) {
    // The generic Object type is left out because it names no class whose members could be looked
    // up.
    return IsObjectType(t) && !IsArrayType(t) && ElementType(t) != type_code::Object;
}

ErrorCode MismatchFor(int argument) {
    if (argument >= kTypeMismatchParameters) return ErrorCode::TypeMismatch;
    // Relies on consecutive error numbers: argument 0 gives TypeMismatchParam1, argument 8 the
    // number eight higher, and argument 9 the general TypeMismatch.
    return static_cast<ErrorCode>(static_cast<int>(ErrorCode::TypeMismatchParam1) + argument);
}

class Binder {
public:
    Binder(ExpressionParser *parser, bool silent) : parser_(parser), silent_(silent) {}

    // Looks the member up, checks the arguments and answers the result type. A null member means
    // the default member. Each step to a further default member passes links - 1, so a cycle of
    // classes ends after at most kDefaultLinks steps.
    TypeCode Bind(TypeCode classCode, const wchar_t *member, BindKind kind, const BindArgument *arguments,
                  int count, int links) {
        TypeCode start = kind == BindKind::Call ? 0 : type_code::Variant;
        const TypeEntry *entry = ClassEntry(classCode);
        // Without a binding interface, or with the links used up, no error is reported: the member
        // stays unchecked and the answer is Variant, or 0 for a call.
        if (!entry || !entry->comp || links <= 0) return start;
        std::wstring name;
        if (member) name = member;
        else if (!DefaultMemberName(entry->type, &name)) return Report(ErrorCode::MethodPropertyNotFound), 0;
        Bound bound;
        const KindFlags &flags = FlagsOf(kind);
        if (!bound.Try(entry->comp, name, flags.first) && !bound.Try(entry->comp, name, flags.second))
            return Report(ErrorCode::MethodPropertyNotFound), 0;
        // Errors found from here on are mostly held back in the outcome, because Finish may still
        // find that the arguments belong to the member's result.
        Outcome outcome = bound.Function() ? BindFunction(bound, name, kind, arguments, count)
                                           : BindVariable(bound, kind, count);
        TypeCode answer = Finish(outcome, kind, arguments, count, links);
        // A Let to an object of a known class assigns its default member.
        if (kind == BindKind::Put && IsObjectType(answer) && !IsArrayType(answer))
            answer = ElementType(answer) == type_code::Object
                         ? type_code::Variant
                         : Bind(answer, nullptr, BindKind::Value, nullptr, 0, links - 1);
        return answer;
    }

private:
    struct Outcome {
        TypeCode answer = 0;
        int counted = 0;
        bool pending = false;
        // Has a meaning only while pending is true.
        ErrorCode error = ErrorCode::MethodPropertyNotFound;
    };

    void Report(ErrorCode code) {
        if (silent_) return;
        if (parser_) parser_->Report(code);
        else CurrentCompiler().Error(code);
    }

    static bool DefaultMemberName(ITypeInfo *type, std::wstring *name) {
        ITypeInfo *dispatch = DispatchInterfaceOf(type);
        if (!dispatch) return false;
        BSTR text = nullptr;
        bool found = SUCCEEDED(dispatch->GetDocumentation(DISPID_VALUE, &text, nullptr, nullptr, nullptr)) &&
                     text && text[0];
        if (found) name->assign(text, SysStringLen(text));
        SysFreeString(text);
        ReleaseOut(dispatch);
        return found;
    }

    static void Pend(Outcome &outcome, ErrorCode code) {
        // The first error wins; later ones would often only follow from it.
        if (outcome.pending) return;
        outcome.pending = true;
        outcome.error = code;
    }

    // Optional parameters: the count the description declares, or the trailing ones
    // flagged optional (type libraries mark those with defaults only by their flags).
    static int OptionalCount(const FUNCDESC &f, int counted) {
        int flagged = 0;
        for (int p = counted - 1; p >= 0; --p) {
            // Counting stops at the last required parameter. With three parameters of which the
            // first and third are flagged, one is optional and two must be given.
            if (!(f.lprgelemdescParam[p].paramdesc.wParamFlags & PARAMFLAG_FOPT)) break;
            ++flagged;
        }
        int declared = f.cParamsOpt > 0 ? f.cParamsOpt : 0;
        int optional = declared > flagged ? declared : flagged;
        // The declared count may cover parameters already taken off as result or collector, so it
        // is capped to keep the required count from going negative.
        return optional > counted ? counted : optional;
    }

    // The result type: a put's assigned value, a function's result, or the parameter
    // flagged as the return value of an HRESULT function; those parameters and the
    // collecting one do not count.
    static TypeCode FunctionResult(const FUNCDESC &f, ITypeInfo *type, int *counted) {
        *counted = f.cParams;
        const ELEMDESC *last = f.cParams > 0 ? &f.lprgelemdescParam[f.cParams - 1] : nullptr;
        TypeCode answer = 0;
        // For a property put the last parameter is the assigned value: with an index and a value,
        // the answer is the value's type and one parameter is counted.
        if (f.invkind & (INVOKE_PROPERTYPUT | INVOKE_PROPERTYPUTREF)) {
            answer = last ? TypeOfDescription(type, &last->tdesc) : type_code::Variant;
            if (last) --*counted;
        } else if (f.elemdescFunc.tdesc.vt == VT_HRESULT) {
            bool result = last && (last->paramdesc.wParamFlags & PARAMFLAG_FRETVAL);
            if (result) answer = TypeOfDescription(type, &last->tdesc);
            // The return value parameter is filled by the callee, so a macro does not pass it. An
            // HRESULT function without one answers 0, as a function without a result does.
            if (result) --*counted;
        } else if (f.elemdescFunc.tdesc.vt != VT_VOID) {
            answer = TypeOfDescription(type, &f.elemdescFunc.tdesc);
        }
        return answer;
    }

    Outcome BindFunction(Bound &bound, const std::wstring &member, BindKind kind, const BindArgument *arguments,
                         int count) {
        const FUNCDESC &f = *bound.pointer.lpfuncdesc;
        Outcome outcome;
        // Reported at once and not left pending, since using Call on a property is wrong whatever
        // the arguments turn out to be.
        if (kind == BindKind::Call && f.invkind != INVOKE_FUNC) Report(ErrorCode::CallProperty);
        int counted = 0;
        outcome.answer = FunctionResult(f, bound.type, &counted);
        // A cParamsOpt of -1 marks a last parameter that collects any number of arguments in an
        // array.
        bool collector = f.cParamsOpt == -1 && counted > 0;
        if (collector) --counted;
        outcome.counted = counted;
        // With too many arguments there is no parameter to compare the extra ones with, so the
        // single checks are skipped.
        if (count > counted && !collector) Pend(outcome, ErrorCode::WrongNumberParameters);
        else CheckArguments(f, bound.type, member, arguments, count, collector, outcome);
        return outcome;
    }

    // Each argument finds its parameter (by position or name) and must suit its type;
    // every required parameter must be given. The first error is left pending.
    void CheckArguments(const FUNCDESC &f, ITypeInfo *type, const std::wstring &member,
                        const BindArgument *arguments, int count, bool collector, Outcome &outcome) {
        int counted = outcome.counted;
        std::vector<bool> given(static_cast<size_t>(counted), false);
        for (int i = 0; i < count && !outcome.pending; ++i) {
            // An argument without a name takes the parameter at its own position.
            int parameter = arguments[i].name ? NamedParameter(type, member, arguments[i].name) : i;
            if (arguments[i].name && (parameter < 0 || parameter >= counted)) {
                Pend(outcome, ErrorCode::NoSuchNamedParameter);
                break;
            }
            // Happens when a name repeats a parameter already filled by position. Positions from
            // counted on belong to the collector and may be used freely.
            if (parameter < counted && given[parameter]) {
                Pend(outcome, ErrorCode::ParameterAlreadyHasValue);
                break;
            }
            // The parameter stays marked as not given, so leaving out a required one is found by
            // the last loop.
            if (!arguments[i].type) continue;   // omitted
            if (parameter < counted) given[parameter] = true;
            TypeCode wanted = parameter < counted ? TypeOfDescription(type, &f.lprgelemdescParam[parameter].tdesc)
                                                  : type_code::Variant;
            // The error number follows the argument's place in the call, not the parameter it
            // names.
            if (!IsCompatible(arguments[i].type, wanted)) Pend(outcome, MismatchFor(i));
        }
        // With a collector the optional count is not available, so every parameter before it is
        // required.
        int required = collector ? counted : counted - OptionalCount(f, counted);
        for (int p = 0; p < required && !outcome.pending; ++p)
            if (!given[p]) Pend(outcome, ErrorCode::ParameterRequiresExpression);
    }

    // A variable takes no parameters, so counted stays 0 and Finish may apply the arguments to its
    // value, for example as an index.
    Outcome BindVariable(Bound &bound, BindKind kind, int count) {
        Outcome outcome;
        if (kind == BindKind::Call) Report(ErrorCode::CallProperty);
        if (count > 0) Pend(outcome, ErrorCode::WrongNumberParameters);
        outcome.answer = TypeOfDescription(bound.type, &bound.pointer.lpvardesc->elemdescVar.tdesc);
        return outcome;
    }

    // The parameter position of a named argument, or -1.
    static int NamedParameter(ITypeInfo *type, const std::wstring &member, const wchar_t *name) {
        // GetIDsOfNames expects the member's name first and the parameter's after it; the second
        // identifier is then the parameter's position, counted from zero.
        LPOLESTR names[] = {const_cast<LPOLESTR>(member.c_str()), const_cast<LPOLESTR>(name)};
        MEMBERID ids[2] = {MEMBERID_NIL, MEMBERID_NIL};
        if (FAILED(type->GetIDsOfNames(names, 2, ids))) return -1;
        return ids[1] >= 0 ? static_cast<int>(ids[1]) : -1;
    }

    // A pending error stands unless the arguments apply to the member's result: a member
    // without parameters whose result is an object, a Variant or (without named
    // arguments) an array.
    TypeCode Finish(const Outcome &outcome, BindKind kind, const BindArgument *arguments, int count, int links) {
        // Take a member without parameters that returns an array, used with one index. The
        // argument count is wrong for the member, so an error is pending; since counted is 0 and
        // the result is an array, the error is dropped and the element type is the answer.
        if (!outcome.pending) return outcome.answer;
        bool named = false;
        for (int i = 0; i < count; ++i) named = named || arguments[i].name;
        TypeCode answer = outcome.answer;
        bool applies = outcome.counted == 0 && count > 0 &&
                       ((!IsArrayType(answer) && (answer == type_code::Variant || IsObjectType(answer))) ||
                        (IsArrayType(answer) && !named));
        if (!applies) {
            Report(outcome.error);
            return answer;
        }
        // The same arguments now go to the default member of the result, and a new error found
        // there is reported by that call.
        if (IsKnownClass(answer)) return Bind(answer, nullptr, kind, arguments, count, links - 1);
        if (IsArrayType(answer)) return ElementType(answer);
        // For a Variant or a generic Object the arguments can be checked only at run time.
        return type_code::Variant;
    }

    ExpressionParser *parser_;
    bool silent_;
};

}  // namespace

// A null parser sends errors to the current compiler instead. The answer is 0 for a member that is
// not found or has no result.
TypeCode BindMember(ExpressionParser *parser, TypeCode classCode, const wchar_t *member, BindKind kind,
                    const BindArgument *arguments, int count) {
    Binder binder(parser, false);
    return binder.Bind(classCode, member, kind, arguments, count, kDefaultLinks);
}

TypeCode TypeOfDescription(ITypeInfo *type, const TYPEDESC *desc) {
    while (desc && desc->vt == VT_PTR) desc = desc->lptdesc;
    if (!desc) return type_code::Variant;
    if (desc->vt == VT_SAFEARRAY || desc->vt == VT_CARRAY) {
        const TYPEDESC *element = desc->vt == VT_SAFEARRAY ? desc->lptdesc
                                                           : (desc->lpadesc ? &desc->lpadesc->tdescElem : nullptr);
        TypeCode code = type_code::Variant;
        if (element && element->vt != VT_PTR && element->vt != VT_USERDEFINED) {
            code = TypeOfDescription(type, element);
            if (IsArrayType(code)) code = type_code::Variant;
        }
        return WithDimensions(code, type_code::kAnyDimensions);
    }
    if (desc->vt == VT_USERDEFINED) {
        ITypeInfo *referenced = nullptr;
        if (!type || FAILED(type->GetRefTypeInfo(desc->hreftype, &referenced)) || !referenced)
            return type_code::Variant;
        BSTR name = nullptr;
        TypeCode code = type_code::Variant;
        if (SUCCEEDED(referenced->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr)) && name) {
            const wchar_t *plain = name[0] == L'_' ? name + 1 : name;
            if (const TypeEntry *entry = NamedEntry(plain)) code = entry->typeCode;
        }
        SysFreeString(name);
        ReleaseOut(referenced);
        return code;
    }
    VARTYPE base = desc->vt & VT_TYPEMASK;
    if (base <= VT_UNKNOWN || base == VT_UI1) return TypeCodeFromVarType(desc->vt);
    return type_code::Variant;
}

ITypeInfo *ClassTypeInfo(TypeCode classCode) {
    const TypeEntry *entry = ClassEntry(classCode);
    if (!entry || !entry->type) return nullptr;
    entry->type->AddRef();
    return entry->type;
}

bool ClassInterface(TypeCode classCode, IID *iid) {
    const TypeEntry *entry = ClassEntry(classCode);
    if (!entry || !entry->type || ElementType(classCode) == type_code::Object) return false;
    ITypeInfo *dispatch = DispatchInterfaceOf(entry->type);
    if (!dispatch) return false;
    TYPEATTR *attr = nullptr;
    bool found = SUCCEEDED(dispatch->GetTypeAttr(&attr)) && attr;
    if (found) {
        // A described type without an identifier of its own is answered as IDispatch.
        *iid = IsEqualGUID(attr->guid, GUID_NULL) ? IID_IDispatch : attr->guid;
        dispatch->ReleaseTypeAttr(attr);
    }
    ReleaseOut(dispatch);
    return found;
}

// ---- What the declarations and the values ask of the type entries (their hooks). ----

TypeCode ObjectClassByName(const wchar_t *name) {
    const TypeEntry *entry = NamedEntry(name);
    return entry ? entry->typeCode : 0;
}

TypeCode ClassDefaultMemberType(TypeCode classCode) {
    if (!ClassEntry(classCode)) return 0;
    Binder binder(nullptr, true);
    return binder.Bind(classCode, nullptr, BindKind::Value, nullptr, 0, kDefaultLinks);
}

const wchar_t *ObjectClassName(TypeCode classCode) {
    const TypeEntry *entry = ClassEntry(classCode);
    return entry && entry->type ? entry->name : nullptr;
}

}  // namespace qv
