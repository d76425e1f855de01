// The String rules and the Variant rules of the binary and unary operators: Null
// propagation, concatenation, text and mixed comparisons, `Is`, `Like`, and Variant
// arithmetic that widens instead of overflowing.
#include "core/condition_flags.h"
#include "core/call_out.h"
#include "core/raise.h"
#include "values/operators.h"
#include "values/operators_numbers.h"
#include "values/operators_variant_support.h"

namespace qv {

namespace {

// A Variant that clears itself: every copy made for an operation is released on every
// path, errors included.
struct Scratch {
    VARIANT v;
    Scratch() { InitVariant(&v); }
    ~Scratch() { ClearOut(&v); }
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
};

// Only the sign of order counts: -1 satisfies Less, LessEqual and NotEqual. An operator that is no
// comparison answers false.
bool OrderHolds(OperatorKind kind, int order) {
    switch (kind) {
    case OperatorKind::Equal: return order == 0;
    case OperatorKind::NotEqual: return order != 0;
    case OperatorKind::Less: return order < 0;
    case OperatorKind::Greater: return order > 0;
    case OperatorKind::LessEqual: return order <= 0;
    case OperatorKind::GreaterEqual: return order >= 0;
    default: return false;
    }
}

// Like SetNull, this overwrites the type without releasing anything, so *result must own nothing
// by now: VariantBinary passes a fresh Variant and StringBinary clears its result first.
void SetBoolean(VARIANT *result, bool value) {
    V_VT(result) = VT_BOOL;
    V_BOOL(result) = value ? VARIANT_TRUE : VARIANT_FALSE;
}

void SetNull(VARIANT *result) { V_VT(result) = VT_NULL; }

// Used as a pair with TextOf: a null BSTR or a non-String reads as length 0 and L"", so callers
// copy and compare without testing for null.
UINT TextLength(const VARIANT &v) { return V_VT(&v) == VT_BSTR ? SysStringLen(V_BSTR(&v)) : 0; }
const wchar_t *TextOf(const VARIANT &v) {
    return V_VT(&v) == VT_BSTR && V_BSTR(&v) ? V_BSTR(&v) : L"";
}

// left & right as one new String; either text may be absent (Null or Empty).
void Join(const wchar_t *left, UINT leftLength, const VARIANT &right, VARIANT *result) {
    Scratch text;
    if (!TextForConcatenation(right, &text.v)) return;
    UINT rightLength = TextLength(text.v);
    // "ab" & "cde" asks for 2 + 3 = 5 characters; the allocation adds the terminating zero itself.
    // *result is set only after both copies, so a failure leaves it as it was.
    BSTR joined = SysAllocStringLen(nullptr, leftLength + rightLength);
    if (!joined) {
        RaiseError(ErrorCode::OutOfMemory);
        return;
    }
    memcpy(joined, left, leftLength * sizeof(wchar_t));
    memcpy(joined + leftLength, TextOf(text.v), rightLength * sizeof(wchar_t));
    V_VT(result) = VT_BSTR;
    V_BSTR(result) = joined;
}

// The left operand is converted first, so if both would fail, the left one's error is raised and
// the right one is not read.
void JoinVariants(const VARIANT &left, const VARIANT &right, VARIANT *result) {
    Scratch text;
    if (!TextForConcatenation(left, &text.v)) return;
    Join(TextOf(text.v), TextLength(text.v), right, result);
}

bool IsZero(const VARIANT &number) {
    if (V_VT(&number) == VT_CY) return V_CY(&number).int64 == 0;
    return FloatOf(number) == 0;
}

// And, Or and Imp with one Null operand keep a value when the other operand decides the
// result alone; nullLeft tells which side was Null.
void LogicalWithNull(OperatorKind kind, const VARIANT &other, bool nullLeft, VARIANT *result) {
    VARIANT number;
    InitVariant(&number);
    if (!NumericValue(other, &number)) return;
    bool zero = IsZero(number);
    // 0 And Null is 0, since zero decides alone; 5 And Null is Null.
    if (kind == OperatorKind::And) {
        if (zero) *result = number;
        else SetNull(result);
        return;
    }
    if (kind == OperatorKind::Imp && !nullLeft) {
        // x Imp Null is Not x where that alone decides it.
        ApplyUnary(OperatorKind::Not, number, &number, true);
        zero = IsZero(number);
    }
    // A nonzero number decides alone: 5 Or Null and Null Imp 5 are both 5, while 0 Or Null is
    // Null. For True Imp Null the Not above has given zero, hence Null.
    if (zero) SetNull(result);
    else *result = number;
}

// Strings compare as text, Errors by code; a String is greater than any number, the
// number still being converted for its errors.
void CompareVariants(OperatorKind kind, const VARIANT &l, const VARIANT &r, VARIANT *result) {
    bool leftText = V_VT(&l) == VT_BSTR, rightText = V_VT(&r) == VT_BSTR;
    if (leftText && rightText) {
        SetBoolean(result, OrderHolds(kind, CompareText(TextOf(l), TextLength(l), TextOf(r),
                                                        TextLength(r))));
        return;
    }
    if (V_VT(&l) == VT_ERROR && V_VT(&r) == VT_ERROR) {
        SCODE a = V_ERROR(&l), b = V_ERROR(&r);
        // Comparing instead of subtracting gives -1, 0 or 1 with no overflow for codes far apart.
        SetBoolean(result, OrderHolds(kind, a < b ? -1 : a > b));
        return;
    }
    VARIANT a, b;
    InitVariant(&a);
    InitVariant(&b);
    if (leftText || rightText) {
        if (!NumericValue(leftText ? r : l, &a)) return;
        // The content of the text plays no part: "1" > 5 holds because the order is 1 whenever the
        // text is on the left. Empty takes the number's side, so Empty = "" is False.
        SetBoolean(result, OrderHolds(kind, leftText ? 1 : -1));
        return;
    }
    if (!NumericValue(l, &a) || !NumericValue(r, &b)) return;
    RaiseStatus(ApplyNumeric(kind, a, b, result, true));
}

void LikeVariants(const VARIANT &l, const VARIANT &r, VARIANT *result) {
    Scratch text, pattern;
    if (!ChangeToString(l, &text.v) || !ChangeToString(r, &pattern.v)) return;
    bool matched = LikeMatch(TextOf(text.v), TextLength(text.v), TextOf(pattern.v),
                             TextLength(pattern.v));
    // A match that raised an error has no meaningful answer, so *result then stays as it was.
    if (!ConditionSet(kRunTimeErrorPending)) SetBoolean(result, matched);
}

void Arithmetic(OperatorKind kind, const VARIANT &l, const VARIANT &r, VARIANT *result) {
    VARIANT a, b;
    InitVariant(&a);
    InitVariant(&b);
    if (!NumericValue(l, &a) || !NumericValue(r, &b)) return;
    VARIANT value;
    // The calculation goes to a local, so *result changes only when the status is Ok.
    OperatorStatus status = ApplyNumeric(kind, a, b, &value, true);
    RaiseStatus(status);
    if (status == OperatorStatus::Ok) *result = value;
}

// Is compares the object references themselves: no default property is read.
void SameObject(const VARIANT &left, const VARIANT &right, VARIANT *result) {
    // These are borrowed pointers, so nothing is released here. Two null references compare equal.
    IDispatch *a = nullptr, *b = nullptr;
    if (!ObjectOf(left, &a) || !ObjectOf(right, &b)) return;
    SetBoolean(result, a == b);
}

// The rules for resolved operands, neither of them both-Null.
void ResolvedBinary(OperatorKind kind, const VARIANT &l, const VARIANT &r, VARIANT *result) {
    // The order of the tests carries the rules. & comes before the Null test, so Null & "a" is
    // "a"; And, Or and Imp come next because they may keep a value; any other operator with a Null
    // gives Null. Add joins only two Strings: "1" + "2" is "12", but "1" + 2 goes on to
    // Arithmetic.
    bool anyNull = V_VT(&l) == VT_NULL || V_VT(&r) == VT_NULL;
    if (kind == OperatorKind::Concatenate) return JoinVariants(l, r, result);
    if (anyNull && (kind == OperatorKind::And || kind == OperatorKind::Or ||
                    kind == OperatorKind::Imp)) {
        bool nullLeft = V_VT(&l) == VT_NULL;
        return LogicalWithNull(kind, nullLeft ? r : l, nullLeft, result);
    }
    if (anyNull) return SetNull(result);
    bool bothText = V_VT(&l) == VT_BSTR && V_VT(&r) == VT_BSTR;
    if (kind == OperatorKind::VariantConcatenate || (kind == OperatorKind::Add && bothText))
        return JoinVariants(l, r, result);
    if (IsComparison(kind)) return CompareVariants(kind, l, r, result);
    if (kind == OperatorKind::Like) return LikeVariants(l, r, result);
    Arithmetic(kind, l, r, result);
}

}  // namespace

// Compares character codes, so case counts and no locale is involved. When one text begins the
// other, the shorter comes first: "ab" against "abc" gives -1, "b" against "abc" gives 1.
int CompareText(const wchar_t *left, UINT leftLength, const wchar_t *right, UINT rightLength) {
    UINT common = leftLength < rightLength ? leftLength : rightLength;
    for (UINT i = 0; i < common; ++i) {
        if (left[i] != right[i]) return left[i] < right[i] ? -1 : 1;
    }
    return leftLength < rightLength ? -1 : leftLength > rightLength;
}

// left stays the caller's to free and may be null, meaning no text. *result is cleared before
// right is read, so right must not be the same Variant.
void StringBinary(OperatorKind kind, BSTR left, const VARIANT &right, VARIANT *result) {
    ClearOut(result);
    Scratch resolved;
    if (!ResolveVariant(right, &resolved.v)) return;
    const VARIANT &r = resolved.v;
    // Add joins here whatever the right operand's type: "12" + 3 is "123", where the Variant rules
    // would calculate. The two operators differ on Null: "a" & Null is "a", "a" + Null is Null.
    if (kind == OperatorKind::Concatenate || kind == OperatorKind::Add)
        return V_VT(&r) == VT_NULL && kind == OperatorKind::Add
                   ? SetNull(result)
                   : Join(left ? left : L"", SysStringLen(left), r, result);
    if (V_VT(&r) == VT_NULL) return SetNull(result);
    Scratch text;
    // A number on the right becomes text, so "10" < 9 holds because "1" sorts before "9";
    // CompareVariants would instead rank the String above the number.
    if (!ChangeToString(r, &text.v)) return;
    const wchar_t *l = left ? left : L"";
    if (kind == OperatorKind::Like)
        return SetBoolean(result, LikeMatch(l, SysStringLen(left), TextOf(text.v), TextLength(text.v)) &&
                                      !ConditionSet(kRunTimeErrorPending));
    if (IsComparison(kind))
        return SetBoolean(result, OrderHolds(kind, CompareText(l, SysStringLen(left), TextOf(text.v),
                                                               TextLength(text.v))));
    RaiseError(ErrorCode::TypeMismatch);
}

void VariantBinary(OperatorKind kind, const VARIANT &left, const VARIANT &right, VARIANT *result) {
    VARIANT out;
    InitVariant(&out);
    // Is must branch off before ResolveVariant, which would replace each object by its default
    // property.
    if (kind == OperatorKind::Is) {
        SameObject(left, right, &out);
    } else {
        Scratch l, r;
        if (ResolveVariant(left, &l.v) && ResolveVariant(right, &r.v)) {
            // Two Nulls give Null even for &, which ResolvedBinary would otherwise join into an
            // empty String.
            if (V_VT(&l.v) == VT_NULL && V_VT(&r.v) == VT_NULL)
                SetNull(&out);
            else
                ResolvedBinary(kind, l.v, r.v, &out);
        }
    }
    // The old content goes only after both operands were read, so result may be one of them. After
    // an error out is still Empty or holds what was written to it, and its ownership passes on
    // without a copy.
    ClearOut(result);
    *result = out;
}

void VariantUnary(OperatorKind kind, const VARIANT &operand, VARIANT *result) {
    VARIANT out;
    InitVariant(&out);
    Scratch resolved;
    VARIANT number;
    InitVariant(&number);
    if (ResolveVariant(operand, &resolved.v)) {
        // Null stays Null for every unary operator and never reaches NumericValue, which would
        // raise an error for it.
        if (V_VT(&resolved.v) == VT_NULL)
            SetNull(&out);
        else if (NumericValue(resolved.v, &number))
            RaiseStatus(ApplyUnary(kind, number, &out, true));
    }
    ClearOut(result);
    *result = out;
}

}  // namespace qv
