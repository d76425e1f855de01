// The editor's shortcut keys: a key with its modifiers (Shift 0x100, Ctrl 0x200,
// Alt 0x400) looked up in the edit keys, which always apply, then in the keys of the
// full editor, which apply only when the control acts as a development environment.
#pragma once

namespace qv::editor {

constexpr int kShift = 0x100;
constexpr int kCtrl = 0x200;
constexpr int kAlt = 0x400;

// Stands for F2: the context menu at the editing area's point (2, 2).
constexpr int kContextMenuShortcut = -1;

// The command of a combined key for a control with these BES_ styles: a command number,
// kContextMenuShortcut, or 0 when the key is no shortcut there.
int ShortcutCommand(int combinedKey, unsigned styles);

// Whether a virtual key is a modifier or lock key alone, which is never a shortcut.
bool IsModifierKey(int virtualKey);

}  // namespace qv::editor
