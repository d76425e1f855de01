// GetSetting, SaveSetting, DeleteSetting and GetAllSettings: a macro's own settings,
// kept under the current user's hive in the engine's key, one subkey per application
// and section, one string value per key.
#include <windows.h>
#include <string.h>
#include <wchar.h>

#include "builtins/builtin_families.h"
#include "builtins/builtin_support.h"

namespace qv::builtins {

namespace {

constexpr wchar_t kSettingsRoot[] = L"Software\\Quorvel Basic";
constexpr size_t kMaxKeyPath = 512;
constexpr DWORD kMaxSettingBytes = 64 * 1024;

// The registry path of an application (and section), built from the arguments. An empty
// name, or one that would climb into another key, is refused with 10620: it would reach
// settings that are not the macro's.
class SettingsPath {
public:
    SettingsPath(Value *application, Value *section)
        : application_(ArgumentText(application)), section_(section ? ArgumentText(section) : nullptr) {}

    bool Build() {
        if (ErrorPending()) return false;
        if (!Valid(application_) || (section_.Get() && !Valid(section_))) {
            RaiseError(ErrorCode::InvalidFunctionArgumentValue);
            return false;
        }
        int n = _snwprintf(path_, kMaxKeyPath, section_.Get() ? L"%ls\\%ls\\%ls" : L"%ls\\%ls",
                           kSettingsRoot, application_.Get(), section_.Get());
        if (n < 0 || static_cast<size_t>(n) >= kMaxKeyPath) {
            RaiseError(ErrorCode::InvalidFunctionArgumentValue);
            return false;
        }
        return true;
    }
    const wchar_t *Path() const { return path_; }

private:
    static bool Valid(const TextHolder &name) {
        return name.Get() && name.Length() && !wcschr(name.Get(), L'\\');
    }
    TextHolder application_;
    TextHolder section_;
    wchar_t path_[kMaxKeyPath] = L"";
};

class KeyHolder {
public:
    KeyHolder() = default;
    ~KeyHolder() {
        if (key) RegCloseKey(key);
    }
    KeyHolder(const KeyHolder &) = delete;
    KeyHolder &operator=(const KeyHolder &) = delete;
    HKEY key = nullptr;
};

// A string value of the open key; null when there is none.
BSTR ReadString(HKEY key, const wchar_t *name) {
    DWORD type = 0, bytes = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ) || bytes > kMaxSettingBytes)
        return nullptr;
    BSTR text = SysAllocStringLen(nullptr, bytes / sizeof(wchar_t) + 1);
    if (!text) return nullptr;
    DWORD size = bytes;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE *>(text), &size) !=
        ERROR_SUCCESS) {
        SysFreeString(text);
        return nullptr;
    }
    size_t length = size / sizeof(wchar_t);
    while (length && text[length - 1] == L'\0') --length;
    BSTR exact = SysAllocStringLen(text, static_cast<UINT>(length));
    SysFreeString(text);
    return exact;
}

}  // namespace

// GetSetting(application, section, key [, default]): the stored text, else the default
// (else "").
void GetSetting(Token, Value *const *arguments, Value *result) {
    SettingsPath path(arguments[0], arguments[1]);
    TextHolder name(ArgumentText(arguments[2]));
    TextHolder fallback(ArgumentText(arguments[3]));
    if (!path.Build()) return;
    KeyHolder key;
    BSTR value = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.Path(), 0, KEY_QUERY_VALUE, &key.key) ==
        ERROR_SUCCESS)
        value = ReadString(key.key, name.Get());
    if (value) return StoreText(result, value);
    StoreText(result, fallback.Release());
}

// SaveSetting application, section, key, setting.
void SaveSetting(Token, Value *const *arguments, Value *) {
    SettingsPath path(arguments[0], arguments[1]);
    TextHolder name(ArgumentText(arguments[2]));
    TextHolder setting(ArgumentText(arguments[3]));
    if (!path.Build()) return;
    KeyHolder key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path.Path(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        &key.key, nullptr) != ERROR_SUCCESS)
        return RaiseError(ErrorCode::InvalidFunctionArgumentValue);
    DWORD bytes = (setting.Length() + 1) * sizeof(wchar_t);
    if (RegSetValueExW(key.key, name.Get(), 0, REG_SZ, reinterpret_cast<const BYTE *>(setting.Get()),
                       bytes) != ERROR_SUCCESS)
        RaiseError(ErrorCode::InvalidFunctionArgumentValue);
}

// DeleteSetting application [, section [, key]]: the key's value, the whole section, or
// the whole application; 10620 when there is no such setting.
void DeleteSetting(Token, Value *const *arguments, Value *) {
    SettingsPath path(arguments[0], arguments[1]);
    TextHolder name(arguments[2] ? ArgumentText(arguments[2]) : nullptr);
    if (!path.Build()) return;
    LSTATUS status;
    if (name.Get()) {
        KeyHolder key;
        status = RegOpenKeyExW(HKEY_CURRENT_USER, path.Path(), 0, KEY_SET_VALUE, &key.key);
        if (status == ERROR_SUCCESS) status = RegDeleteValueW(key.key, name.Get());
    } else {
        status = RegDeleteTreeW(HKEY_CURRENT_USER, path.Path());   // the key with it
    }
    if (status != ERROR_SUCCESS) RaiseError(ErrorCode::InvalidFunctionArgumentValue);
}

// GetAllSettings(application, section): a Variant array (0 To n - 1, 0 To 1) of key and
// setting pairs in the order the registry lists them; Empty when the section has none.
void GetAllSettings(Token, Value *const *arguments, Value *result) {
    SettingsPath path(arguments[0], arguments[1]);
    if (!path.Build()) return;
    KeyHolder key;
    DWORD count = 0;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.Path(), 0, KEY_QUERY_VALUE, &key.key) !=
            ERROR_SUCCESS ||
        RegQueryInfoKeyW(key.key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                         nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
        count == 0)
        return result->StoreEmpty();
    SAFEARRAYBOUND bounds[2] = {{2, 0}, {count, 0}};   // rightmost dimension first
    SAFEARRAY *array = SafeArrayCreate(VT_VARIANT, 2, bounds);
    if (!array) return RaiseError(ErrorCode::AllocateMemoryMacro);
    VariantHolder v;
    v.v.vt = VT_ARRAY | VT_VARIANT;
    v.v.parray = array;
    auto *elements = static_cast<VARIANT *>(array->pvData);
    for (DWORD i = 0; i < count; ++i) {
        wchar_t name[16384];
        DWORD length = 16384;
        if (RegEnumValueW(key.key, i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        // Element (i, j) lies at i + j * count: the first index varies fastest.
        elements[i].vt = VT_BSTR;
        elements[i].bstrVal = SysAllocStringLen(name, length);
        BSTR setting = ReadString(key.key, name);
        elements[i + count].vt = VT_BSTR;
        elements[i + count].bstrVal = setting ? setting : SysAllocStringLen(nullptr, 0);
    }
    StoreVariantTaking(result, &v.v);
}

}  // namespace qv::builtins

namespace qv {

using namespace builtins;

// The settings rows; none is pure (the registry belongs to the run).
constexpr BuiltinDescriptor kSettingsFunctionRows[] = {
    {Token::GetSetting, type_code::String, "$$$$", OptionalArgument(3), GetSetting,
     "A setting stored under an application, section and key, or a default."},
    {Token::GetAllSettings, type_code::Variant, "$$", 0, GetAllSettings,
     "The keys and settings of an application's section, as a two-column array."},
    {},
};
static_assert(BuiltinListValid(kSettingsFunctionRows, false), "settings function rows are valid");

constexpr BuiltinDescriptor kSettingsInstructionRows[] = {
    {Token::SaveSetting, 0, "$$$$", 0, SaveSetting,
     "Stores a setting under an application, section and key."},
    {Token::DeleteSetting, 0, "$$$", OptionalArguments(1, 2), DeleteSetting,
     "Deletes a key, a section or all the settings of an application."},
    {},
};
static_assert(BuiltinListValid(kSettingsInstructionRows, true),
              "settings instruction rows are valid");

const BuiltinDescriptor *const kSettingsFunctions = kSettingsFunctionRows;
const BuiltinDescriptor *const kSettingsInstructions = kSettingsInstructionRows;

}  // namespace qv
