// The editor's 57 commands. Menus, toolbar, shortcuts and hosts all name a command by
// its number, so the numbers are fixed; the list also gives each command's status-bar
// help text (the string table entry of the same number; "%TITLE%" stands for the title).
#pragma once

#define QV_EDITOR_COMMAND_LIST(X)                                                         \
    X(New, 100, "Create a new macro")                                                     \
    X(Open, 101, "Open an existing macro")                                                \
    X(Close, 102, "Close the current macro")                                              \
    X(Save, 103, "Save the current macro")                                                \
    X(SaveAs, 104, "Save the current macro with a new name")                              \
    X(SaveAll, 105, "Save all the macros")                                                \
    X(Print, 106, "Print the current macro")                                              \
    X(PrintSetup, 107, "Set the printer and options")                                     \
    X(Exit, 108, "Exit %TITLE%")                                                          \
    X(Undo, 109, "Undo the previous edit action")                                         \
    X(Cut, 110, "Move the selected text to the Clipboard")                                \
    X(Copy, 111, "Copy the selected text to the Clipboard")                               \
    X(Paste, 112, "Paste the Clipboard text over the selected text")                      \
    X(Delete, 113, "Delete the selected text")                                            \
    X(CutLine, 114, "")                                                                   \
    X(SelectAll, 115, "Select all of the text")                                           \
    X(UserDialog, 116, "Edit a UserDialog")                                               \
    X(Find, 117, "Find a text string in the current macro")                               \
    X(Replace, 118, "Find and replace a text string in the current macro")                \
    X(Again, 119, "Repeat last the find/replace in the current macro")                    \
    X(Font, 120, "Select the display font")                                               \
    X(Immediate, 121, "Show the immediate evaluation window")                             \
    X(Watch, 122, "Show the watch expression window")                                     \
    X(Stack, 123, "Show the call stack window")                                           \
    X(Loaded, 124, "Show the loaded macros window")                                       \
    X(Toolbar, 125, "Toggle toolbar on/off")                                              \
    X(StatusBar, 126, "Toggle status bar on/off")                                         \
    X(EditButtons, 127, "Toggle edit buttons on/off")                                     \
    X(AlwaysSplit, 128, "Toggle the split on/off")                                        \
    X(Run, 129, "Start or resume the current macro")                                      \
    X(Pause, 130, "Pause the current macro (can resume)")                                 \
    X(End, 131, "End the current macro (can't resume)")                                   \
    X(StepInto, 132, "Step into the next statement")                                      \
    X(StepOver, 133, "Step over the next statement")                                      \
    X(StepOut, 134, "Step out of the current procedure")                                  \
    X(StepToCursor, 135, "Step to the statement under the cursor")                        \
    X(ToggleBreak, 136, "Toggle the break point on the selected line")                    \
    X(QuickWatch, 137, "View variables and expressions in the immediate window")          \
    X(AddWatch, 138, "Add variables and expressions to the watch window")                 \
    X(Browse, 139, "View the selected object's methods and properties")                   \
    X(SetNext, 140, "Set current line as the next statement")                             \
    X(ShowNext, 141, "Show the next statement")                                           \
    X(OpenUses, 142, "Open all uses macros")                                              \
    X(CloseAll, 143, "Close all the macros")                                              \
    X(Sheet1, 144, "Show this macro")                                                     \
    X(Sheet2, 145, "Show this macro")                                                     \
    X(Sheet3, 146, "Show this macro")                                                     \
    X(Sheet4, 147, "Show this macro")                                                     \
    X(Sheet5, 148, "Show this macro")                                                     \
    X(Sheet6, 149, "Show this macro")                                                     \
    X(Sheet7, 150, "Show this macro")                                                     \
    X(Sheet8, 151, "Show this macro")                                                     \
    X(Sheet9, 152, "Show this macro")                                                     \
    X(HelpContents, 153, "Display help for %TITLE%")                                      \
    X(LanguageHelp, 154, "Display help for the Basic language")                           \
    X(TopicSearch, 155, "Display help for the selected word")                             \
    X(About, 156, "About %TITLE%")

// The help texts of the system menu's commands, shown while they are highlighted.
#define QV_EDITOR_SYSTEM_COMMAND_LIST(X)                                \
    X(61440, "Changes the window size")                                 \
    X(61456, "Changes the window position")                             \
    X(61472, "Reduces the window to an icon")                           \
    X(61488, "Enlarges the window full size")                           \
    X(61536, "Quits %TITLE% and prompts to save an altered macro")      \
    X(61728, "Restores the window to normal size")                      \
    X(61744, "Switches to another task")

#ifndef RC_INVOKED
namespace qv::editor {

enum class Command : int {
#define X(name, number, help) name = number,
    QV_EDITOR_COMMAND_LIST(X)
#undef X
};

constexpr int kFirstCommand = 100;
constexpr int kLastCommand = 156;
constexpr int kCommandCount = kLastCommand - kFirstCommand + 1;

constexpr int CommandNumber(Command command) { return static_cast<int>(command); }
constexpr bool IsCommand(int number) { return number >= kFirstCommand && number <= kLastCommand; }

}  // namespace qv::editor
#endif
