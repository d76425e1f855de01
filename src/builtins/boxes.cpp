// MsgBox, InputBox and GetFilePath: the standard boxes a running macro shows, each inside
// the modal-dialog frame of the engine object (interactive_host.h).
#include <windows.h>
#include <commdlg.h>
#include <string.h>
#include <wchar.h>

#include "builtins/builtin_families.h"
#include "builtins/builtin_support.h"
#include "builtins/input_box.h"
#include "builtins/interactive_host.h"

namespace qv::builtins {

namespace {

// A routine's text argument, or empty when omitted; reading it may raise an error.
class TextArgument {
public:
    explicit TextArgument(Value *v) : text_(v ? v->GetString(true) : nullptr), given_(v) {}
    bool Given() const { return given_ != nullptr; }
    const wchar_t *Text() const { return text_.Get() ? text_.Get() : L""; }
    UINT Length() const { return text_.Length(); }

private:
    TextHolder text_;
    Value *given_;
};

// The title of a box: the argument when given, else the running unit's caption.
BSTR BoxTitle(const TextArgument &title) {
    if (title.Given()) return SysAllocStringLen(title.Text(), title.Length());
    BSTR caption = Interactive()->Caption();
    return caption ? caption : SysAllocStringLen(nullptr, 0);
}

class MessageBoxShow final : public ModalBox {
public:
    MessageBoxShow(const wchar_t *prompt, const wchar_t *title, UINT type)
        : prompt_(prompt), title_(title), type_(type) {}
    INT_PTR Show(HWND owner) override { return MessageBoxW(owner, prompt_, title_, type_); }

private:
    const wchar_t *prompt_;
    const wchar_t *title_;
    UINT type_;
};

// Unless the type asks for a system-modal box, the box is task-modal.
UINT MessageBoxStyle(long type) {
    UINT style = static_cast<UINT>(type);
    if (!(style & MB_SYSTEMMODAL)) style |= MB_TASKMODAL;
    return style;
}

bool InteractiveReady() {
    if (Interactive()) return true;
    RaiseError(ErrorCode::BuiltinFunctionInstructionNotImplemented);
    return false;
}

}  // namespace

// MsgBox prompt [, type] [, title]: the button chosen; the instruction drops it.
void MsgBox(Token, Value *const *arguments, Value *result) {
    if (!InteractiveReady()) return;
    TextArgument prompt(arguments[0]);
    long type = arguments[1] ? arguments[1]->GetInteger() : 0;
    TextArgument title(arguments[2]);
    if (ErrorPending()) return;
    TextHolder caption(BoxTitle(title));
    if (!caption.Get()) return RaiseError(ErrorCode::AllocateMemoryMacro);
    MessageBoxShow box(prompt.Text(), caption.Get(), MessageBoxStyle(type));
    INT_PTR chosen = 0;
    if (!Interactive()->RunModal(box, chosen)) return RaiseError(ErrorCode::OutOfMemory);
    if (result) result->StoreInteger(static_cast<short>(chosen));
}

// InputBox prompt [, title] [, default] [, x] [, y]: the text typed, "" when cancelled.
void InputBox(Token, Value *const *arguments, Value *result) {
    if (!InteractiveReady()) return;
    TextArgument prompt(arguments[0]);
    TextArgument title(arguments[1]);
    TextArgument initial(arguments[2]);
    short x = arguments[3] ? arguments[3]->GetInteger() : -1;
    short y = arguments[4] ? arguments[4]->GetInteger() : -1;
    if (ErrorPending()) return;
    TextHolder caption(BoxTitle(title));
    if (!caption.Get()) return RaiseError(ErrorCode::AllocateMemoryMacro);
    InputBoxDialog box(prompt.Text(), caption.Get(), initial.Text(), x, y);
    INT_PTR chosen = 0;
    if (!Interactive()->RunModal(box, chosen)) return RaiseError(ErrorCode::OutOfMemory);
    if (chosen != IDOK) return StoreText(result, nullptr, 0);
    StoreText(result, box.Answer(), static_cast<UINT>(wcslen(box.Answer())));
}

namespace {

// The flags of each GetFilePath option, besides hide-read-only and path-must-exist;
// the row is the option number.
struct FileDialogOption {
    bool save;
    DWORD flags;
};

constexpr FileDialogOption kFileDialogOptions[] = {
    {false, OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR},
    {false, OFN_CREATEPROMPT | OFN_NOCHANGEDIR},
    {true, OFN_NOCHANGEDIR},
    {true, OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR},
    {false, OFN_FILEMUSTEXIST},
    {false, OFN_CREATEPROMPT},
    {true, 0},
    {true, OFN_OVERWRITEPROMPT},
};
constexpr int kFileDialogOptionCount =
    static_cast<int>(sizeof kFileDialogOptions / sizeof kFileDialogOptions[0]);

constexpr int kMaxFileName = 260;
constexpr int kMaxExtension = 3;
constexpr int kFilePathCapacity = 1024;   // room for a chosen path longer than the name

class FileDialogShow final : public ModalBox {
public:
    FileDialogShow(const FileDialogOption &option, OPENFILENAMEW &dialog)
        : option_(option), dialog_(dialog) {}
    INT_PTR Show(HWND owner) override {
        dialog_.hwndOwner = owner;
        BOOL chosen = option_.save ? GetSaveFileNameW(&dialog_) : GetOpenFileNameW(&dialog_);
        if (chosen) return IDOK;
        return CommDlgExtendedError() ? -1 : IDCANCEL;
    }

private:
    const FileDialogOption &option_;
    OPENFILENAMEW &dialog_;
};

// The filter text: "Get File Path(*.ext)", NUL, "*.ext", NUL, NUL.
void BuildFilter(const wchar_t *extension, wchar_t *filter, size_t capacity) {
    int n = _snwprintf(filter, capacity - 2, L"Get File Path(*.%ls)", extension);
    n += 1;
    n += _snwprintf(filter + n, capacity - n - 2, L"*.%ls", extension);
    filter[n + 1] = L'\0';
    filter[n + 2] = L'\0';
}

}  // namespace

// GetFilePath [name] [, extensions] [, directory] [, title] [, option]: the chosen path,
// "" when cancelled.
void GetFilePath(Token, Value *const *arguments, Value *result) {
    if (!InteractiveReady()) return;
    TextArgument name(arguments[0]);
    TextArgument extensions(arguments[1]);
    TextArgument directory(arguments[2]);
    TextArgument title(arguments[3]);
    long option = arguments[4] ? arguments[4]->GetInteger() : 0;
    if (ErrorPending()) return;
    if (option < 0 || option >= kFileDialogOptionCount)
        return RaiseError(ErrorCode::InvalidFunctionArgumentValue);

    wchar_t extension[kMaxExtension + 1] = L"*";
    if (extensions.Given()) wcsncpy(extension, extensions.Text(), kMaxExtension);
    extension[kMaxExtension] = L'\0';
    wchar_t filter[64];
    BuildFilter(extension, filter, sizeof filter / sizeof filter[0]);
    wchar_t path[kFilePathCapacity] = L"";
    wcsncpy(path, name.Text(), kMaxFileName);
    path[kMaxFileName] = L'\0';

    const FileDialogOption &chosenOption = kFileDialogOptions[option];
    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.lpstrFilter = filter;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = path;
    dialog.nMaxFile = kFilePathCapacity;
    dialog.lpstrInitialDir = directory.Given() && directory.Length() ? directory.Text() : nullptr;
    dialog.lpstrTitle = title.Given() ? title.Text() : L"Get File Path";
    // "*" stands for every extension: as a default it would append ".*" to a bare name.
    dialog.lpstrDefExt = wcscmp(extension, L"*") != 0 && extension[0] ? extension : nullptr;
    dialog.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | chosenOption.flags;

    FileDialogShow box(chosenOption, dialog);
    INT_PTR chosen = 0;
    if (!Interactive()->RunModal(box, chosen)) return RaiseError(ErrorCode::OutOfMemory);
    // A dialog the platform refused (a malformed name or directory) is the argument's
    // fault, not a cancel.
    if (chosen < 0) return RaiseError(ErrorCode::InvalidFunctionArgumentValue);
    if (chosen != IDOK) return StoreText(result, nullptr, 0);
    StoreText(result, path, static_cast<UINT>(wcslen(path)));
}

}  // namespace qv::builtins

namespace qv {

using namespace builtins;

// The box rows; MsgBox is both a function and an instruction.
constexpr BuiltinDescriptor kBoxFunctionRows[] = {
    {Token::MsgBox, type_code::Integer, "$%$", OptionalArguments(1, 2), MsgBox,
     "Shows a message box and answers the number of the button chosen."},
    {Token::InputBox, type_code::String, "$$$%%", OptionalArguments(1, 4), InputBox,
     "Asks for a line of text; answers the text, or an empty string on Cancel."},
    {Token::GetFilePath, type_code::String, "$$$$%", OptionalArguments(0, 4), GetFilePath,
     "Asks for a file name in the file dialog; answers the path, or an empty string on Cancel."},
    {},
};
static_assert(BuiltinListValid(kBoxFunctionRows, false), "box function rows are valid");

constexpr BuiltinDescriptor kBoxInstructionRows[] = {
    {Token::MsgBox, 0, "$%$", OptionalArguments(1, 2), MsgBox, "Shows a message box."},
    {},
};
static_assert(BuiltinListValid(kBoxInstructionRows, true), "box instruction rows are valid");

const BuiltinDescriptor *const kBoxFunctions = kBoxFunctionRows;
const BuiltinDescriptor *const kBoxInstructions = kBoxInstructionRows;

}  // namespace qv
