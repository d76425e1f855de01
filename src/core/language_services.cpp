// The installed language services, and the split of the macro names they are given.
#include "core/language_services.h"

#include "core/engine_hooks.h"

namespace qv {

// Gives callers the installed language services and cuts a macro request into a name and a
// command. The services pointer is read from the hooks on each call, so it is null until they are
// installed and callers must test it. The split allocates nothing and keeps no state: its results
// point into the caller's text, which must outlive them.
LanguageServices *Language() { return Hooks().language; }

// Takes length as the number of characters to read, so the text needs no terminator; in return the
// parts are not terminated at their own ends and must be used with their lengths. For a Start with
// the seven characters "a b" x, the closing quote is found at 4, the name is the 3 characters from
// 1, and the command is the 1 character at 6.
MacroText SplitMacroText(const wchar_t *text, UINT length, bool forStart) {
    MacroText parts;
    // Null text gives the default parts, whose pointers are empty strings rather than null,
    // whatever length says.
    if (!text) return parts;
    UINT at = 0;
    // The length is tested first so that empty text is never read. Only a quote in the very first
    // position counts; after a leading blank it is an ordinary character.
    if (length > 0 && text[0] == L'"') {
        // The scan starts behind the opening quote and stops only at the next quote, so blanks may
        // be part of a quoted name. There is no escape for a quote inside the name.
        UINT end = 1;
        while (end < length && text[end] != L'"') ++end;
        parts.name = text + 1;
        // end counts from the start of the text, so the opening quote is taken off again. A lone
        // quote leaves end at 1 and gives an empty name.
        parts.nameLength = end - 1;
        // Steps over the closing quote if there is one. Without it the name runs to the end of the
        // text and at stays equal to length; stepping further would make the unsigned subtraction
        // for commandLength wrap around.
        at = end < length ? end + 1 : end;
    } else {
        // A blank ends an unquoted name only for Start, where a command may follow. For the other
        // requests the whole text is the name, blanks included: my macro is the name my for Start
        // and my macro otherwise. A leading blank in a Start request therefore gives an empty
        // name.
        UINT end = 0;
        while (end < length && !(forStart && text[end] == L' ')) ++end;
        parts.name = text;
        parts.nameLength = end;
        at = end;
    }
    // Requests other than Start carry no command, so it keeps its empty default and text behind a
    // closing quote is ignored.
    if (!forStart) return parts;
    while (at < length && text[at] == L' ') ++at;
    // Only blanks have been skipped, not tabs, and trailing blanks stay in the command. If nothing
    // follows the name, this points just past the text and must not be read, as the length is 0.
    parts.command = text + at;
    // at never exceeds length here, so the unsigned difference cannot wrap.
    parts.commandLength = length - at;
    return parts;
}

}  // namespace qv
