// Translation of SendKeys text: modifiers, groups, "~", braced names with counts, and
// plain characters through the keyboard layout.
#include "builtins/key_text.h"

#include <wchar.h>

namespace qv {

namespace {

struct KeyName {
    const wchar_t *name;
    BYTE code;
};

// Names compared without regard to case; the order is free (the table is searched).
constexpr KeyName kKeyNames[] = {
    {L"Cancel", 0x03}, {L"Esc", 0x1B},      {L"Escape", 0x1B},   {L"Enter", 0x0D},
    {L"Help", 0x2F},   {L"Prtsc", 0x2C},    {L"Print", 0x2A},    {L"Execute", 0x2B},
    {L"Tab", 0x09},    {L"Pause", 0x13},    {L"Clear", 0x0C},    {L"BS", 0x08},
    {L"BkSp", 0x08},   {L"BackSpace", 0x08}, {L"Del", 0x2E},     {L"Delete", 0x2E},
    {L"Ins", 0x2D},    {L"Insert", 0x2D},   {L"Left", 0x25},     {L"Right", 0x27},
    {L"Up", 0x26},     {L"Down", 0x28},     {L"PgUp", 0x21},     {L"PgDn", 0x22},
    {L"Home", 0x24},   {L"End", 0x23},      {L"Select", 0x29},   {L"Pad0", 0x60},
    {L"Pad1", 0x61},   {L"Pad2", 0x62},     {L"Pad3", 0x63},     {L"Pad4", 0x64},
    {L"Pad5", 0x65},   {L"Pad6", 0x66},     {L"Pad7", 0x67},     {L"Pad8", 0x68},
    {L"Pad9", 0x69},   {L"Pad*", 0x6A},     {L"Pad+", 0x6B},     {L"PadEnter", 0x6C},
    {L"Pad-", 0x6D},   {L"Pad.", 0x6E},     {L"Pad/", 0x6F},     {L"F1", 0x70},
    {L"F2", 0x71},     {L"F3", 0x72},       {L"F4", 0x73},       {L"F5", 0x74},
    {L"F6", 0x75},     {L"F7", 0x76},       {L"F8", 0x77},       {L"F9", 0x78},
    {L"F10", 0x79},    {L"F11", 0x7A},      {L"F12", 0x7B},      {L"F13", 0x7C},
    {L"F14", 0x7D},    {L"F15", 0x7E},      {L"F16", 0x7F},      {L"F17", 0x80},
    {L"F18", 0x81},    {L"F19", 0x82},      {L"F20", 0x83},      {L"F21", 0x84},
    {L"F22", 0x85},    {L"F23", 0x86},      {L"F24", 0x87},
};

constexpr size_t kMaxKeyName = 13;
constexpr int kMaxCount = 10000;   // reading a count stops once it reaches this
constexpr KeyEntry kAltKeyAlone = kKeyAlt | VK_MENU;

BYTE NamedKey(const wchar_t *name, size_t length) {
    for (const KeyName &key : kKeyNames)
        if (wcslen(key.name) == length && _wcsnicmp(key.name, name, length) == 0)
            return key.code;
    return 0;
}

class Translator {
public:
    Translator(const wchar_t *text, size_t length, bool capsLock, KeyList &out,
               LayoutLookup layout)
        : text_(text), end_(text + length), capsLock_(capsLock), out_(out), layout_(layout) {}

    ErrorCode Run();

private:
    ErrorCode Braced(KeyEntry modifiers);
    ErrorCode Character(wchar_t c, KeyEntry modifiers, int count);
    ErrorCode Append(KeyEntry entry, int count);
    void SkipBlanks() {
        while (text_ < end_ && *text_ == L' ') ++text_;
    }

    const wchar_t *text_;
    const wchar_t *end_;
    bool capsLock_;
    KeyList &out_;
    LayoutLookup layout_;
};

KeyEntry ModifierOf(wchar_t c) {
    if (c == L'+') return kKeyShift;
    if (c == L'^') return kKeyCtrl;
    if (c == L'%') return kKeyAlt;
    return 0;
}

// Groups nest without recursion: each open group remembers the modifiers that were in
// force outside it, so a text of many "(" cannot exhaust the machine stack.
constexpr int kMaxGroupDepth = 256;

ErrorCode Translator::Run() {
    out_.count = 0;
    KeyEntry outer[kMaxGroupDepth];
    int depth = 0;
    KeyEntry group = 0;       // modifiers of the groups that are open
    KeyEntry pending = 0;     // modifiers written before the next element
    while (text_ < end_) {
        wchar_t c = *text_++;
        if (KeyEntry modifier = ModifierOf(c)) {
            pending |= modifier;
            continue;
        }
        KeyEntry modifiers = group | pending;
        ErrorCode error = ErrorCode::None;
        if (c == L'(') {
            if (depth == kMaxGroupDepth) return ErrorCode::MissingCloseParen;
            outer[depth++] = group;
            group = modifiers;
        } else if (c == L')' && depth > 0) {
            group = outer[--depth];
        } else if (c == L'~') {
            error = Append(VK_RETURN | modifiers, 1);
        } else if (c == L'{') {
            error = Braced(modifiers);
        } else {
            error = Character(c, modifiers, 1);
        }
        if (error != ErrorCode::None) return error;
        pending = 0;
    }
    return depth > 0 ? ErrorCode::MissingCloseParen : ErrorCode::None;
}

// "{" name [count] "}"; a "}" right after "{" is the name "}".
ErrorCode Translator::Braced(KeyEntry modifiers) {
    const wchar_t *name = text_;
    if (text_ < end_ && *text_ == L'}') ++text_;
    while (text_ < end_ && *text_ != L' ' && *text_ != L'}') ++text_;
    if (text_ >= end_) return ErrorCode::MissingCloseBrace;
    size_t nameLength = static_cast<size_t>(text_ - name);
    if (nameLength > kMaxKeyName) return ErrorCode::InvalidKeyName;

    SkipBlanks();
    int count = 1;
    if (text_ < end_ && iswdigit(*text_)) {
        count = 0;
        while (text_ < end_ && iswdigit(*text_) && count < kMaxCount)
            count = count * 10 + (*text_++ - L'0');
    }
    SkipBlanks();
    if (text_ >= end_ || *text_ != L'}') return ErrorCode::MissingCloseBrace;
    ++text_;

    if (BYTE code = NamedKey(name, nameLength)) return Append(code | modifiers, count);
    if (nameLength == 4 && _wcsnicmp(name, L"Menu", 4) == 0 && !(modifiers & kKeyAlt))
        return Append(kAltKeyAlone | modifiers, count);
    if (nameLength != 1) return ErrorCode::InvalidKeyName;
    return Character(name[0], modifiers, count);
}

// A plain character: the layout's key and shift state; Ctrl or Alt drop the layout's
// Shift, otherwise Caps Lock inverts it for letters, so that the letter typed is the one
// written.
ErrorCode Translator::Character(wchar_t c, KeyEntry modifiers, int count) {
    KeyEntry key = layout_(c);
    if (!KeyCode(key)) return ErrorCode::InvalidKeyName;
    if (modifiers & (kKeyCtrl | kKeyAlt))
        key &= ~kKeyShift;
    else if (capsLock_ && IsCharAlphaW(c))
        key ^= kKeyShift;
    return Append(key | modifiers, count);
}

ErrorCode Translator::Append(KeyEntry entry, int count) {
    for (int i = 0; i < count; ++i) {
        if (out_.count == kKeyBufferSize) return ErrorCode::StringTooLongTooMany;
        out_.entries[out_.count++] = entry;
    }
    return ErrorCode::None;
}

}  // namespace

KeyEntry ThreadLayoutKey(wchar_t character) {
    SHORT scan = VkKeyScanW(character);
    if (scan == -1) return 0;
    BYTE code = LOBYTE(scan);
    BYTE shiftState = HIBYTE(scan);
    return code | (static_cast<KeyEntry>(shiftState & 7) << 8);
}

ErrorCode TranslateKeys(const wchar_t *text, size_t length, bool capsLock, KeyList &out,
                        LayoutLookup layout) {
    return Translator(text, length, capsLock, out, layout).Run();
}

}  // namespace qv
