// The rows of the Dlg functions and statements. A dialog function's work is the dialog
// layer's: the rows' routine hands the call on by token through the engine's hooks.
#include "builtins/builtin_families.h"
#include "core/engine_hooks.h"

namespace qv {

namespace {

void DialogRoutine(Token token, Value *const *arguments, Value *result) {
    if (!Hooks().dialogFunction) return NotImplemented(token, arguments, result);
    Hooks().dialogFunction(static_cast<int>(token), arguments, result);
}

namespace tc = type_code;

// Function rows (function forms); the statement forms are the instruction rows below.
// The item argument is a name or an index. DlgSetPicture has no Picture item to act on.
constexpr BuiltinDescriptor kFunctionRows[] = {
    {Token::DlgControlId, tc::Integer, "?", 0, DialogRoutine,
     "The control identifier of a dialog item."},
    {Token::DlgEnable, tc::Boolean, "?", 0, DialogRoutine,
     "Whether a dialog item's control is enabled."},
    {Token::DlgFocus, tc::String, "", 0, DialogRoutine,
     "The name of the dialog item whose control has the focus; empty when none has."},
    {Token::DlgListBoxArray, tc::Integer, "?s", 0, DialogRoutine,
     "Refills a dialog list from a String array and answers the number of entries."},
    {Token::DlgText, tc::String, "?", 0, DialogRoutine,
     "A dialog item's text (for a list, the selected entry's)."},
    {Token::DlgValue, tc::Integer, "?", 0, DialogRoutine,
     "A dialog item's value: check state, option index or list index."},
    {Token::DlgVisible, tc::Boolean, "?", 0, DialogRoutine,
     "Whether a dialog item's control is visible."},
    {Token::DlgCount, tc::Integer, "", 0, DialogRoutine,
     "The number of items of the dialog shown."},
    {Token::DlgName, tc::String, "%", 0, DialogRoutine, "The name of the dialog item at an index."},
    {Token::DlgNumber, tc::Integer, "$", 0, DialogRoutine,
     "The index of the dialog item of a name."},
    {Token::DlgType, tc::String, "?", 0, DialogRoutine, "The kind name of a dialog item."},
    {Token::EndOfLine, 0, nullptr, 0, nullptr},
};
static_assert(BuiltinListValid(kFunctionRows, false));

constexpr BuiltinDescriptor kInstructionRows[] = {
    {Token::DlgEnable, 0, "?~", 0, DialogRoutine,
     "Enables or disables a dialog item's control (an option group: all its buttons)."},
    {Token::DlgFocus, 0, "?", 0, DialogRoutine, "Gives a dialog item's control the focus."},
    {Token::DlgListBoxArray, 0, "?s", 0, DialogRoutine,
     "Refills the list of a dialog list box from a String array."},
    {Token::DlgSetPicture, 0, "??", OptionalArgument(1), NotImplemented,
     "Not available: raises 10902, since dialogs have no picture items."},
    {Token::DlgText, 0, "?$", 0, DialogRoutine,
     "Sets a dialog item's text (a list selects the entry of that text)."},
    {Token::DlgValue, 0, "?%", 0, DialogRoutine,
     "Sets a dialog item's value: check state, option index or list index."},
    {Token::DlgVisible, 0, "?~", 0, DialogRoutine, "Shows or hides a dialog item's control."},
    {Token::EndOfLine, 0, nullptr, 0, nullptr},
};
static_assert(BuiltinListValid(kInstructionRows, true));

}  // namespace

const BuiltinDescriptor *const kDialogFunctions = kFunctionRows;
const BuiltinDescriptor *const kDialogInstructions = kInstructionRows;

}  // namespace qv
