// The UserDialog editor's resource and control numbers, shared by its .rc file and its
// windows (plain defines, as the resource compiler reads them).
#pragma once

// Dialog 110, the editor window, and its children.
#define QV_DLGEDIT_DIALOG 110
#define QV_DLGEDIT_STATUS 107
#define QV_DLGEDIT_COMMANDS 108
#define QV_DLGEDIT_TOOLS 109
#define QV_DLGEDIT_SELECT 151
// Hidden controls of the standard classes the mock-up's controls are made from.
#define QV_DLGEDIT_STATIC 152
#define QV_DLGEDIT_EDIT 153
#define QV_DLGEDIT_BUTTON 154
#define QV_DLGEDIT_COMBOBOX 155
#define QV_DLGEDIT_LISTBOX 156

// Images: the move and add cursors, the tools' and commands' button strips.
#define QV_DLGEDIT_MOVE_CURSOR 108
#define QV_DLGEDIT_ADD_CURSOR 109
#define QV_DLGEDIT_TOOL_BITMAP 110
#define QV_DLGEDIT_COMMAND_BITMAP 111

// Dialog 120, the properties of an item or of the dialog; a control's label has the
// control's number + 1000.
#define QV_DLGEDIT_PROPERTIES 120
#define QV_PROP_LEFT 130
#define QV_PROP_TOP 131
#define QV_PROP_WIDTH 132
#define QV_PROP_HEIGHT 133
#define QV_PROP_ARRAY 134
#define QV_PROP_CAPTION 135
#define QV_PROP_FIELD 136
#define QV_PROP_FUNCTION 137
#define QV_PROP_GROUP 138
#define QV_PROP_TEXTBOX_KIND 139
#define QV_PROP_CENTRED 140
#define QV_PROP_COMMENT 141
#define QV_PROP_NEXT 143
#define QV_PROP_PREV 144
#define QV_PROP_LABEL 1000

// Dialog 121, the grid settings.
#define QV_DLGEDIT_GRID 121
#define QV_GRID_SHOW 160
#define QV_GRID_SNAP 161
#define QV_GRID_HORIZONTAL 162
#define QV_GRID_VERTICAL 163
