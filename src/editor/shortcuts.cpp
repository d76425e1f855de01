// The shortcut tables. The edit keys come first because they apply in every control;
// the order within a table does not matter, a key appears once.
#include "editor/shortcuts.h"

#include <windows.h>

#include "quorvel.h"
#include "quorvel/editor.h"

namespace qv::editor {

namespace {

struct Key {
    int key;
    int command;
};

constexpr Key kEditKeys[] = {
    {kAlt | VK_BACK, 109},     {kCtrl | VK_DELETE, 110}, {kCtrl | VK_INSERT, 111},
    {kShift | VK_INSERT, 112}, {kCtrl | 'Z', 109},       {kCtrl | 'X', 110},
    {kCtrl | 'C', 111},        {kCtrl | 'V', 112},       {kCtrl | 'Y', 114},
};

constexpr Key kFileKeys[] = {
    {kCtrl | 'N', 100}, {kCtrl | 'O', 101}, {kCtrl | 'S', 103}, {kCtrl | 'P', 106},
};

constexpr Key kEditorKeys[] = {
    {kCtrl | 'F', 117},       {kCtrl | 'R', 118},        {VK_F3, 119},
    {kCtrl | 'E', 121},       {kCtrl | 'W', 122},        {kCtrl | 'T', 123},
    {kCtrl | 'L', 124},       {VK_F5, 129},              {VK_ESCAPE, 130},
    {VK_F8, 132},             {kShift | VK_F8, 133},     {kCtrl | VK_F8, 134},
    {VK_F7, 135},             {VK_F9, 136},              {kShift | VK_F9, 137},
    {kCtrl | VK_F9, 138},     {kCtrl | '1', 144},        {kCtrl | '2', 145},
    {kCtrl | '3', 146},       {kCtrl | '4', 147},        {kCtrl | '5', 148},
    {kCtrl | '6', 149},       {kCtrl | '7', 150},        {kCtrl | '8', 151},
    {kCtrl | '9', 152},       {VK_F2, kContextMenuShortcut},
};

template <size_t N>
int Find(const Key (&keys)[N], int combined) {
    for (const Key &k : keys)
        if (k.key == combined) return k.command;
    return 0;
}

// The full editor's keys apply to the application, and to a control that is not a
// host's embedded one with its own context menus or its own font and style bit 0x0100.
bool FullEditorKeys(unsigned styles) {
    if (styles & BES_APPLICATION) return true;
    bool hostEmbedded = (styles & BES_CONTEXTMENUS) ||
                        ((styles & 0x0100) && (styles & BES_HOSTFONT));
    return !hostEmbedded;
}

}  // namespace

int ShortcutCommand(int combinedKey, unsigned styles) {
    if (int command = Find(kEditKeys, combinedKey)) return command;
    if (!FullEditorKeys(styles)) return 0;
    if (styles & BES_FILECOMMANDS)
        if (int command = Find(kFileKeys, combinedKey)) return command;
    return Find(kEditorKeys, combinedKey);
}

bool IsModifierKey(int virtualKey) {
    return virtualKey == VK_SHIFT || virtualKey == VK_CONTROL || virtualKey == VK_MENU ||
           virtualKey == VK_CAPITAL || virtualKey == VK_NUMLOCK;
}

}  // namespace qv::editor
