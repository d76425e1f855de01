// Declared DLL procedures: the Declare statement, its listing, the lazy lookup of the
// library and entry, and the call with an argument block built from the ValueStack.
#include "engine/declare.h"

#include <string.h>
#include <wchar.h>

#include <new>
#include <string>
#include <vector>

#include "core/call_out.h"
#include "engine/code_pool.h"
#include "core/condition_flags.h"
#include "core/current.h"
#include "core/raise.h"
#include "engine/text_buffer.h"
#include "values/value_stack.h"
#include "quorvel.h"
#include "core/engine_context.h"
#include "engine/type_listing.h"
#include "values/value.h"
#include "values/variant_conversion.h"

namespace qv {

// ---- The declaration. ----

DeclaredProcedure *DeclaredProcedure::Create(int scope, const wchar_t *name, VARTYPE typeCharacter,
                                             bool isFunction, const wchar_t *library,
                                             const wchar_t *alias, TypeCode resultType,
                                             DllParameter *parameters, int parameterCount) {
    DeclaredProcedure *procedure = new DeclaredProcedure();
    if (!procedure) return nullptr;
    procedure->scope_ = scope;
    // The texts are copied because the caller's strings may go away after the call; the
    // declaration parser passes pointers into local strings.
    procedure->name_ = PoolText(name, static_cast<uint32_t>(wcslen(name)));
    procedure->typeCharacter_ = typeCharacter;
    procedure->isFunction_ = isFunction;
    procedure->library_ = PoolText(library, static_cast<uint32_t>(wcslen(library)));
    // A null alias is kept as null rather than as an empty text: Resolve then looks up the
    // procedure's own name, and List leaves the Alias clause out.
    procedure->alias_ = alias ? PoolText(alias, static_cast<uint32_t>(wcslen(alias))) : nullptr;
    procedure->resultType_ = resultType;
    procedure->parameters_ = parameters;
    procedure->parameterCount_ = parameterCount;
    return procedure;
}

DeclaredProcedure::~DeclaredProcedure() {
    // Resolve stores module_ only together with entry_, so this gives back the one library
    // reference the object holds. Until then the library stays loaded and the cached entry stays
    // usable.
    if (module_) FreeLibrary(module_);
}

void DeclaredProcedure::Destroy() { delete this; }

int DeclaredProcedure::Keyword() const { return static_cast<int>(Token::Declare); }

int DeclaredProcedure::NamedParameter(const wchar_t *name, int length) const {
    // The given name is described by its length, so the lengths are compared first. Without that
    // test a three-letter name would match the first three letters of a longer parameter name.
    // Case is ignored, and a ParamArray cannot be addressed by name.
    for (int i = 0; i < parameterCount_; ++i)
        if (static_cast<int>(wcslen(parameters_[i].name)) == length &&
            !_wcsnicmp(parameters_[i].name, name, length) &&
            parameters_[i].marker != ParameterMarker::ParamArray)
            return i;
    return -1;
}

// As Any accepts any variable, so the compile-time check sees a Variant.
TypeCode DeclaredProcedure::ParameterType(int index) const {
    // Positions outside the declared list get a neutral answer here and in the three methods below
    // (type 0, an empty name, no marker, not by value), so a caller may ask about a surplus
    // argument without testing the count first.
    if (index < 0 || index >= parameterCount_) return 0;
    return parameters_[index].any ? type_code::Variant : parameters_[index].type;
}

const wchar_t *DeclaredProcedure::ParameterName(int index) const {
    return index >= 0 && index < parameterCount_ ? parameters_[index].name : L"";
}

ParameterMarker DeclaredProcedure::Marker(int index) const {
    return index >= 0 && index < parameterCount_ ? parameters_[index].marker : ParameterMarker::None;
}

bool DeclaredProcedure::ByValue(int index) const {
    return index >= 0 && index < parameterCount_ && parameters_[index].byValue;
}

namespace {

void AppendQuoted(TextBuffer &out, const wchar_t *text) {
    out.Append(L'"');
    out.Append(text);
    out.Append(L'"');
}

// Zero means the type has no character of its own. List tests for it and then writes nothing after
// the name.
wchar_t TypeCharacterText(VARTYPE vt) {
    switch (vt) {
    case VT_I2: return L'%';
    case VT_I4: return L'&';
    case VT_R4: return L'!';
    case VT_R8: return L'#';
    case VT_CY: return L'@';
    case VT_BSTR: return L'$';
    default: return 0;
    }
}

}  // namespace

void DeclaredProcedure::List(TextBuffer &out) const {
    // A scope of -1 is listed as Private and 1 as Public; with other values the line starts
    // directly with Declare.
    if (scope_ == -1 || scope_ == 1) {
        out.Append(TokenText(scope_ < 0 ? Token::Private : Token::Public));
        out.Append(L' ');
    }
    out.Append(TokenText(Token::Declare));
    out.Append(isFunction_ ? L" Function " : L" Sub ");
    out.Append(name_);
    if (wchar_t c = TypeCharacterText(typeCharacter_)) out.Append(c);
    out.Append(L" Lib ");
    AppendQuoted(out, library_);
    out.Append(L' ');
    if (alias_) {
        out.Append(L"Alias ");
        AppendQuoted(out, alias_);
        out.Append(L' ');
    }
    out.Append(L'(');
    for (int i = 0; i < parameterCount_; ++i) {
        const DllParameter &p = parameters_[i];
        if (i) out.Append(L", ");
        if (p.marker == ParameterMarker::ParamArray) out.Append(L"ParamArray ");
        else if (p.marker == ParameterMarker::Optional) out.Append(L"Optional ");
        else if (p.byValue) out.Append(L"ByVal ");
        out.Append(p.name);
        if (p.marker == ParameterMarker::ParamArray) out.Append(L"()");
        out.Append(L" As ");
        // As Any is stored with type Variant, so the flag has to be tested first or the parameter
        // would be listed as a Variant. ElementType drops the array part that the parser gives a
        // ParamArray, whose parentheses were already written after the name.
        if (p.any) out.Append(TokenText(Token::Any));
        else ListTypeName(out, ElementType(p.type), nullptr);
    }
    out.Append(L')');
    // A type character after the name already states the result type, so the As clause is written
    // only without one. The parser, too, rejects a line that has both.
    if (isFunction_ && !typeCharacter_) {
        out.Append(L" As ");
        ListTypeName(out, resultType_, nullptr);
    }
}

// ---- Finding the entry. ----

namespace {

// The result includes the terminating zero in its size, because the conversion is given -1 as the
// length and then counts the terminator. A failed conversion gives a string holding a single zero,
// which reads as empty through c_str.
std::string Ansi(const wchar_t *text) {
    int bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(bytes > 0 ? static_cast<size_t>(bytes) : 1, '\0');
    if (bytes > 0) WideCharToMultiByte(CP_ACP, 0, text, -1, &out[0], bytes, nullptr, nullptr);
    return out;
}

// GetVersion sets the top bit on Windows 95, 98 and Me and leaves it clear on the NT line.
bool IsWindowsNT() { return (GetVersion() & 0x80000000u) == 0; }

}  // namespace

// The library is loaded and the entry searched until one call succeeds; from then on the cached
// entry_ answers at once. Nothing is stored on failure, so a later call tries again from the
// start. The three cached fields are mutable because the call path is const.
bool DeclaredProcedure::Resolve() const {
    if (entry_) return true;
    std::string library = Ansi(library_);
    HMODULE module = LoadLibraryA(library.c_str());
    // LoadLibraryA reports failure as null, which this range test covers; values up to 32 were
    // error codes in the older 16-bit convention.
    if (reinterpret_cast<UINT_PTR>(module) <= 32) {
        RaiseError(ErrorCode::ModuleCouldNotLoaded);
        return false;
    }
    std::string entry = Ansi(alias_ ? alias_ : name_);
    // Cuts off the terminating zero that Ansi leaves inside the string. Otherwise a suffix added
    // below would land behind that zero, and GetProcAddress would see the bare name again.
    entry.resize(strlen(entry.c_str()));
    FARPROC found = nullptr;
    bool ansi = false;
    if (!entry.empty() && entry[0] == '#') {
        // A name such as #12 asks for the entry with ordinal 12. There is no name to judge the
        // string form by, so ansi stays false and strings are passed wide.
        WORD ordinal = static_cast<WORD>(strtoul(entry.c_str() + 1, nullptr, 10));
        found = GetProcAddress(module, MAKEINTRESOURCEA(ordinal));
    } else {
        // The exact name comes first, then on NT the name with W, then the name with A. For
        // example, MessageBox is not exported under that name, so on NT it resolves to MessageBoxW
        // and takes wide strings. Only the A step sets ansi here.
        found = GetProcAddress(module, entry.c_str());
        if (!found && IsWindowsNT()) found = GetProcAddress(module, (entry + "W").c_str());
        if (!found && (found = GetProcAddress(module, (entry + "A").c_str()))) ansi = true;
        // An entry named as the ANSI form of a pair takes ANSI strings as well.
        if (found && !ansi && entry.size() > 1 && entry.back() == 'A') {
            // The trailing A alone proves nothing, since a name may simply end in that letter. It
            // counts as the ANSI form only when the library also exports the W partner:
            // MessageBoxA is ANSI because MessageBoxW exists beside it.
            std::string wide = entry.substr(0, entry.size() - 1) + "W";
            ansi = GetProcAddress(module, wide.c_str()) != nullptr;
        }
    }
    if (!found) {
        // The module is not yet stored in module_, so the destructor would not release it; the
        // reference has to be given back here.
        FreeLibrary(module);
        RaiseError(ErrorCode::FunctionNotFoundInModule);
        return false;
    }
    module_ = module;
    entry_ = found;
    ansi_ = ansi;
    return true;
}

// ---- The call. ----

// What the call passes and what it must undo afterwards.
// A String or Variant variable passed As Any is memory the library may overwrite with
// anything. If it changed, the new contents are read under the guard; what cannot be read
// is put back as it was, and the call fails.
struct WatchedSlot {
    void *address;
    bool variant;
    unsigned char before[sizeof(VARIANT)];
};

struct ArgumentBlock {
    std::vector<uint32_t> words;
    std::vector<WatchedSlot> watched;         // String and Variant variables passed As Any
    std::vector<VARIANT> variants;            // Variants passed by value
    std::vector<BSTR *> ansiSlots;            // String variables converted to ANSI
    std::vector<BSTR> temporaries;            // strings made for the call
    std::vector<BYTE> resultBuffer;           // Variant or user-type results
};

namespace {

// The size must be a multiple of four, since a remainder would be dropped. Words keep their memory
// order: the Double 1.0 becomes 0x00000000 followed by 0x3FF00000, which is how the callee expects
// it on the stack.
void PushWords(ArgumentBlock &block, const void *data, size_t bytes) {
    const uint32_t *words = static_cast<const uint32_t *>(data);
    for (size_t i = 0; i < bytes / 4; ++i) block.words.push_back(words[i]);
}

// A wide string as an ANSI byte string of the same character count.
BSTR ToAnsi(BSTR wide) {
    // The length is passed explicitly, so zeros inside the string survive the conversion. The
    // first conversion only measures, because a character may need more than one byte in some code
    // pages. A null string gives an empty one.
    UINT length = SysStringLen(wide);
    int bytes = length ? WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(length), nullptr, 0,
                                             nullptr, nullptr)
                       : 0;
    // The bytes live in a BSTR so that their count travels with them; FromAnsi reads it back with
    // SysStringByteLen.
    BSTR ansi = SysAllocStringByteLen(nullptr, static_cast<UINT>(bytes));
    if (ansi && bytes)
        WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(length), reinterpret_cast<char *>(ansi),
                            bytes, nullptr, nullptr);
    return ansi;
}

BSTR FromAnsi(BSTR ansi) {
    if (!ansi) return nullptr;
    const char *bytes = reinterpret_cast<const char *>(ansi);
    // The whole allocated length is converted, not just the part up to the first zero. If a
    // library writes 5 characters and a zero into a 260-character buffer, the variable still has
    // 260 characters afterwards in a single-byte code page, and the macro has to cut it itself.
    int length = static_cast<int>(SysStringByteLen(ansi));
    int characters = length ? MultiByteToWideChar(CP_ACP, 0, bytes, length, nullptr, 0) : 0;
    BSTR wide = SysAllocStringLen(nullptr, static_cast<UINT>(characters));
    if (wide && characters) MultiByteToWideChar(CP_ACP, 0, bytes, length, wide, characters);
    return wide;
}

// Strings and Variants a library hands back are only pointers it claims to be valid: a
// function declared with the wrong result type answers a number. They are read under the
// call thunk's fault guard, so a bad pointer fails the call instead of the host.
struct ForeignString {
    BSTR given;
    bool ansi;
    BSTR copy;
};

uint32_t WINAPI CopyForeignString(ForeignString *string) {
    string->copy = string->ansi ? FromAnsi(string->given)
                                : SysAllocStringLen(string->given, SysStringLen(string->given));
    SysFreeString(string->given);
    return 0;
}

struct ForeignVariant {
    VARIANT *given;
    VARIANT copy;
    HRESULT status;
};

// The library's Variant is cleared here too: clearing a garbage one frees through its
// garbage pointers.
uint32_t WINAPI CopyForeignVariant(ForeignVariant *variant) {
    variant->status = VariantCopyInd(&variant->copy, variant->given);
    if (SUCCEEDED(variant->status)) VariantClear(variant->given);
    return 0;
}

struct SlotCheck {
    const WatchedSlot *slot;
    bool readable;
};

// A Variant of a type the platform does not know counts as unreadable too.
uint32_t WINAPI ReadChangedSlot(SlotCheck *check) {
    const WatchedSlot &slot = *check->slot;
    if (slot.variant) {
        VARIANT copy;
        InitVariant(&copy);
        check->readable = SUCCEEDED(VariantCopy(&copy, static_cast<VARIANT *>(slot.address)));
        VariantClear(&copy);
        return 0;
    }
    BSTR text = *static_cast<BSTR *>(slot.address);
    UINT length = SysStringLen(text);
    volatile OLECHAR last = text && length ? text[length - 1] : 0;
    (void)last;
    return 0;
}

// Runs one of the copies above through the guarded thunk; false when it faulted.
template <typename Data>
bool Guarded(uint32_t(WINAPI *copy)(Data *), Data *data) {
    uint32_t word = static_cast<uint32_t>(reinterpret_cast<UINT_PTR>(data));
    DllResult ignored{};
    return QvCallStdcall(reinterpret_cast<const void *>(copy), &word, 1, &ignored, 0) == 0;
}

// False when a watched variable was left unreadable (it is put back as it was).
bool CheckWatchedSlots(const ArgumentBlock &block) {
    bool readable = true;
    for (const WatchedSlot &slot : block.watched) {
        size_t size = slot.variant ? sizeof(VARIANT) : sizeof(BSTR);
        if (memcmp(slot.before, slot.address, size) == 0) continue;
        SlotCheck check{&slot, true};
        if (Guarded(ReadChangedSlot, &check) && check.readable) continue;
        memcpy(slot.address, slot.before, size);
        readable = false;
    }
    return readable;
}

// A String variable passed to an ANSI entry: converted in place, converted back after
// the call, so that a buffer the library fills reaches the variable.
void PassStringSlot(ArgumentBlock &block, BSTR *slot, bool ansi, bool byValue) {
    // A String variable never assigned holds null; it gets a real empty string, so that the
    // library receives a pointer it can read.
    if (!*slot) *slot = SysAllocStringLen(L"", 0);
    if (ansi) {
        BSTR converted = ToAnsi(*slot);
        SysFreeString(*slot);
        *slot = converted;
        // The slot is remembered, not the string. By reference the library may put another string
        // there, and Undo then converts whatever the slot holds after the call.
        block.ansiSlots.push_back(slot);
    }
    // By value the word is the BSTR itself, a pointer to the characters; by reference it is the
    // address of the variable that holds the BSTR. This has to follow the conversion, which
    // replaces the string.
    uint32_t word = byValue ? static_cast<uint32_t>(reinterpret_cast<UINT_PTR>(*slot))
                            : static_cast<uint32_t>(reinterpret_cast<UINT_PTR>(slot));
    block.words.push_back(word);
}

bool PassByValue(ArgumentBlock &block, Value *argument, const DllParameter &parameter, bool ansi) {
    TypeCode type = ElementType(parameter.type);
    if (type == type_code::Variant) {
        VARIANT v;
        InitVariant(&v);
        argument->GetVariant(&v);
        block.variants.push_back(v);
        PushWords(block, &v, sizeof v);
        return !ErrorPending();
    }
    if (IsObjectType(type)) {
        block.words.push_back(static_cast<uint32_t>(reinterpret_cast<UINT_PTR>(argument->GetObjectRef())));
        return !ErrorPending();
    }
    if (type == type_code::String) {
        bool variable = argument->StorageKind() == StorageKind::Storage && argument->VarType() == VT_BSTR &&
                        !(argument->KindFlags() & (kKindVariantOrObject | kKindFixedString));
        if (variable) {
            PassStringSlot(block, static_cast<BSTR *>(argument->Address()), ansi, true);
            return true;
        }
        BSTR text = argument->GetString(true);
        if (ErrorPending()) return SysFreeString(text), false;
        if (!text) text = SysAllocStringLen(L"", 0);
        if (ansi) {
            BSTR converted = ToAnsi(text);
            SysFreeString(text);
            text = converted;
        }
        block.temporaries.push_back(text);
        block.words.push_back(static_cast<uint32_t>(reinterpret_cast<UINT_PTR>(text)));
        return true;
    }
    switch (type) {
    case type_code::Integer: block.words.push_back(static_cast<uint32_t>(static_cast<int32_t>(argument->GetInteger()))); break;
    case type_code::Boolean: block.words.push_back(static_cast<uint32_t>(static_cast<int32_t>(argument->GetBoolean()))); break;
    case type_code::Byte: block.words.push_back(argument->GetByte()); break;
    case type_code::Long: block.words.push_back(static_cast<uint32_t>(argument->GetLong())); break;
    case type_code::Single: {
        float f = argument->GetSingle();
        PushWords(block, &f, sizeof f);
        break;
    }
    case type_code::Double: {
        double d = argument->GetDouble();
        PushWords(block, &d, sizeof d);
        break;
    }
    case type_code::Date: {
        DATE d;
        argument->GetDate(&d);
        PushWords(block, &d, sizeof d);
        break;
    }
    case type_code::Currency: {
        CY c;
        argument->GetCurrency(&c);
        PushWords(block, &c, sizeof c);
        break;
    }
    default:
        RaiseError(ErrorCode::TypeMismatch);
        return false;
    }
    return !ErrorPending();
}

// By reference: a variable of exactly the parameter's type (any variable for As Any).
bool PassByReference(ArgumentBlock &block, Value *argument, const DllParameter &parameter, bool ansi) {
    if (argument->StorageKind() != StorageKind::Storage || !argument->Address()) {
        RaiseError(ErrorCode::TypeMismatch);
        return false;
    }
    TypeCode type = ElementType(parameter.type);
    bool matches = parameter.any;
    if (!matches) {
        TypeCode offered = ElementType(argument->TypeOf());
        if (type == type_code::Variant || IsUserType(type)) matches = offered == type;
        else if (IsObjectType(type)) matches = IsObjectType(offered);
        else matches = argument->VarType() == VarTypeFromTypeCode(type) &&
                       !(argument->KindFlags() & (kKindVariantOrObject | kKindFixedString));
    }
    if (!matches || argument->IsArray()) {
        RaiseError(ErrorCode::TypeMismatch);
        return false;
    }
    if (type == type_code::String && !parameter.any) {
        PassStringSlot(block, static_cast<BSTR *>(argument->Address()), ansi, false);
        return true;
    }
    void *address = argument->Address();
    bool variant = argument->VariantStorage() != nullptr;
    if (parameter.any && (variant || (argument->VarType() == VT_BSTR &&
                                      !(argument->KindFlags() & kKindFixedString)))) {
        WatchedSlot slot{address, variant, {}};
        memcpy(slot.before, address, variant ? sizeof(VARIANT) : sizeof(BSTR));
        block.watched.push_back(slot);
    }
    block.words.push_back(static_cast<uint32_t>(reinterpret_cast<UINT_PTR>(address)));
    return true;
}

void Undo(ArgumentBlock &block) {
    for (BSTR *slot : block.ansiSlots) {
        BSTR wide = FromAnsi(*slot);
        SysFreeString(*slot);
        *slot = wide;
    }
    for (VARIANT &v : block.variants) ClearOut(&v);
    for (BSTR s : block.temporaries) SysFreeString(s);
}

// Such results do not fit the registers. The caller supplies memory, and its address travels as a
// hidden first argument.
bool ReturnsInBuffer(TypeCode type) {
    return ElementType(type) == type_code::Variant || IsUserType(type);
}

// Date counts as floating because it is a Double underneath. Currency does not: StoreResult takes
// it from the integer register pair.
bool ReturnsFloating(TypeCode type) {
    TypeCode element = ElementType(type);
    return element == type_code::Single || element == type_code::Double || element == type_code::Date;
}

}  // namespace

bool DeclaredProcedure::BuildArguments(int count, ArgumentBlock &block) const {
    ValueStack *values = current::valueStack;
    if (isFunction_ && ReturnsInBuffer(resultType_)) {
        long size = ElementType(resultType_) == type_code::Variant ? sizeof(VARIANT) : StorageSize(resultType_);
        // The buffer is zeroed, which for a Variant means VT_EMPTY, so reading and clearing it is
        // harmless when the library wrote nothing. It keeps its size from here on, so the address
        // pushed next stays valid.
        block.resultBuffer.assign(static_cast<size_t>(size > 0 ? size : 16), 0);
        block.words.push_back(static_cast<uint32_t>(reinterpret_cast<UINT_PTR>(block.resultBuffer.data())));
    }
    for (int i = 0; i < count && i < parameterCount_; ++i) {
        // Top counts from 1 at the last argument. With three arguments the first is Top(3) and the
        // last Top(1), so the block is filled in declaration order.
        Value *argument = values->Top(static_cast<uint32_t>(count - i));
        const DllParameter &parameter = parameters_[i];
        // A collected argument list has no form in an argument block.
        if (parameter.marker == ParameterMarker::ParamArray) {
            QV_CallProcError();
            return false;
        }
        if (argument->IsMissing() && parameter.marker == ParameterMarker::Optional) {
            PassByValue(block, argument, DllParameter{parameter.name, type_code::Variant, true, false,
                                                      parameter.marker}, ansi_);
            continue;
        }
        bool ok = parameter.byValue ? PassByValue(block, argument, parameter, ansi_)
                                    : PassByReference(block, argument, parameter, ansi_);
        if (!ok) return false;
    }
    return true;
}

void DeclaredProcedure::StoreResult(const DllResult &result, ArgumentBlock &block, Value *slot) const {
    TypeCode type = ElementType(resultType_);
    switch (type) {
    case type_code::Integer: return slot->StoreInteger(static_cast<short>(result.eax & 0xFFFF));
    case type_code::Long: return slot->StoreLong(static_cast<long>(result.eax));
    case type_code::Byte: return slot->StoreByte(static_cast<BYTE>(result.eax & 0xFF));
    case type_code::Boolean: return slot->StoreBoolean(result.eax ? VARIANT_TRUE : VARIANT_FALSE);
    case type_code::Single: return slot->StoreSingle(static_cast<float>(result.st0));
    case type_code::Double: return slot->StoreDouble(result.st0);
    case type_code::Date: return slot->StoreDate(result.st0);
    case type_code::Currency: {
        CY c;
        c.int64 = static_cast<LONGLONG>((static_cast<ULONGLONG>(result.edx) << 32) | result.eax);
        return slot->StoreCurrency(c);
    }
    case type_code::String: {
        ForeignString string{reinterpret_cast<BSTR>(static_cast<UINT_PTR>(result.eax)), ansi_, nullptr};
        if (!Guarded(CopyForeignString, &string)) return RaiseError(ErrorCode::DeclaredProcedureFault);
        return slot->StoreString(string.copy);
    }
    case type_code::Variant: {
        auto *v = reinterpret_cast<VARIANT *>(static_cast<UINT_PTR>(result.eax));
        if (!v) v = reinterpret_cast<VARIANT *>(block.resultBuffer.data());
        ForeignVariant variant{v, {}, S_OK};
        InitVariant(&variant.copy);
        if (!Guarded(CopyForeignVariant, &variant)) return RaiseError(ErrorCode::DeclaredProcedureFault);
        if (FAILED(variant.status)) return RaiseError(ErrorCode::TypeMismatch);
        slot->StoreVariant(&variant.copy);
        ClearOut(&variant.copy);
        return;
    }
    default:
        break;
    }
    if (IsObjectType(type)) {
        auto *object = reinterpret_cast<IDispatch *>(static_cast<UINT_PTR>(result.eax));
        slot->StoreObject(object);
        ReleaseOut(object);   // the library handed over its reference
        return;
    }
    RaiseError(ErrorCode::TypeMismatch);
}

bool DeclaredProcedure::Run(int argumentCount) const {
    ValueStack *values = current::valueStack;
    if (!Resolve()) return false;
    ArgumentBlock block;
    bool built = BuildArguments(argumentCount, block);
    DllResult result{};
    int faulted = 0;
    if (built) {
        int floating = isFunction_ && ReturnsFloating(resultType_) ? 1 : 0;
        CallOut out;
        faulted = QvCallStdcall(reinterpret_cast<const void *>(entry_), block.words.data(),
                                static_cast<uint32_t>(block.words.size()), &result, floating);
    }
    if (!faulted) faulted = !CheckWatchedSlots(block);
    Undo(block);
    if (faulted) RaiseError(ErrorCode::DeclaredProcedureFault);
    else if (built && isFunction_) StoreResult(result, block, values->Top(static_cast<uint32_t>(argumentCount) + 1));
    values->Pop(static_cast<uint32_t>(argumentCount));
    return StepFinished();
}

DeclaredProcedure *FindDeclared(const ModuleCode *module, const wchar_t *name) {
    if (!module) return nullptr;
    // A module declares few procedures; its other items are never walked.
    for (uint32_t i = 0; i < module->declared.Count(); ++i) {
        DeclaredProcedure *declared = module->declared.At(i);
        if (SameName(declared->Name(), name)) return declared;
    }
    return nullptr;
}

}  // namespace qv
