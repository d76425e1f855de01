// The object browser: a modal dialog over the type information of a code unit's
// extensions, or of the object an expression evaluates to while a macro runs.
#pragma once

#include <windows.h>

#include <string>

#include "quorvel.h"

namespace qv::browser {

extern const char kNoTypesMessage[];
extern const char kNoMembersMessage[];
extern const char kBrowserTitle[];

// Opens the browser on `expression` (the word at the caret) for `unit`, evaluated at
// call depth `depth` while a macro is active, owned by `owner`. In design state without
// extension types nothing opens: the owner (the editor) is sent BEM_MESSAGE with the
// message instead. Answers the text to insert into the sheet: the member selected
// when the dialog was closed with Close, empty when it was escaped or nothing was
// selected.
std::string BrowseObjects(CODEUNIT unit, const char *expression, long depth, HWND owner);

}  // namespace qv::browser
