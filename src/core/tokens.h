// The token table: every keyword, operator and punctuation mark of the language with its
// fixed number. Token numbers identify statement handlers, operators and builtins across
// the engine and are stored, so each is defined once here, in number order, and never
// reused. The same list generates the Token enum and the text table; the text is the
// canonical spelling that listings write. Three enum names differ from their text where
// a platform header defines a macro of that name (EOF, GetObject; LOF follows EOF).
#pragma once

#include <stdint.h>

// Holds the language's tokens as one macro list and expands it several times, each time with
// another X that picks the parts it needs. One expansion makes the Token enum, one the array of
// texts and one the array of numbers. The numbers exist so that the compiler can check that an
// entry's place in the list equals its number. TokenText depends on that check, since it uses a
// token number directly as an index into the texts. The order also carries meaning: the place of
// Id splits the words that can never be names from the tokens that can.
#define QV_TOKENS(X) \
    /* Internal classes and literals. */ \
    X(EndOfLine, 0, "") \
    X(Operator, 1, "operator") \
    X(LiteralDate, 2, "literal-date") \
    X(LiteralNumber, 3, "literal-number") \
    X(LiteralString, 4, "literal-string") \
    X(Other, 5, "other") \
    /* Punctuation and operators; see the class table for two-character ones. */ \
    X(Bang, 6, "!") \
    X(Equal, 7, "=") \
    X(GreaterEqual, 8, ">=") \
    X(Greater, 9, ">") \
    X(LessEqual, 10, "<=") \
    X(Less, 11, "<") \
    X(NotEqual, 12, "<>") \
    X(Colon, 13, ":") \
    X(ColonEqual, 14, ":=") \
    X(Comma, 15, ",") \
    X(Apostrophe, 16, "'") \
    X(Ampersand, 17, "&") \
    X(Slash, 18, "/") \
    X(Backslash, 19, "\\") \
    X(Dollar, 20, "$") \
    X(Dot, 21, ".") \
    X(Caret, 22, "^") \
    X(Minus, 23, "-") \
    X(Star, 24, "*") \
    X(RightParen, 25, ")") \
    X(LeftParen, 26, "(") \
    X(Plus, 27, "+") \
    X(Hash, 28, "#") \
    X(Semicolon, 29, ";") \
    /* Separator entry, never delivered. */ \
    X(Reserved, 30, "reserved") \
    /* Reserved words: never names. */ \
    X(And, 31, "And") \
    X(Any, 32, "Any") \
    X(As, 33, "As") \
    X(Begin, 34, "Begin") \
    X(Boolean, 35, "Boolean") \
    X(ByRef, 36, "ByRef") \
    X(Byte, 37, "Byte") \
    X(ByVal, 38, "ByVal") \
    X(Call, 39, "Call") \
    X(Case, 40, "Case") \
    X(CBool, 41, "CBool") \
    X(CByte, 42, "CByte") \
    X(CCur, 43, "CCur") \
    X(CDate, 44, "CDate") \
    X(CDbl, 45, "CDbl") \
    X(CInt, 46, "CInt") \
    X(CLng, 47, "CLng") \
    X(Close, 48, "Close") \
    X(Const, 49, "Const") \
    X(CSng, 50, "CSng") \
    X(CStr, 51, "CStr") \
    X(Currency, 52, "Currency") \
    X(CVar, 53, "CVar") \
    X(CVDate, 54, "CVDate") \
    X(CVErr, 55, "CVErr") \
    X(Date, 56, "Date") \
    X(Debug, 57, "Debug") \
    X(Declare, 58, "Declare") \
    X(DefBool, 59, "DefBool") \
    X(DefByte, 60, "DefByte") \
    X(DefCur, 61, "DefCur") \
    X(DefDate, 62, "DefDate") \
    X(DefDbl, 63, "DefDbl") \
    X(DefInt, 64, "DefInt") \
    X(DefLng, 65, "DefLng") \
    X(DefSng, 66, "DefSng") \
    X(DefStr, 67, "DefStr") \
    X(DefObj, 68, "DefObj") \
    X(DefVar, 69, "DefVar") \
    X(Dim, 70, "Dim") \
    X(Do, 71, "Do") \
    X(Double, 72, "Double") \
    X(Each, 73, "Each") \
    X(Else, 74, "Else") \
    X(ElseIf, 75, "ElseIf") \
    X(Empty, 76, "Empty") \
    X(End, 77, "End") \
    X(Erase, 78, "Erase") \
    X(Error, 79, "Error") \
    X(Eqv, 80, "Eqv") \
    X(Exit, 81, "Exit") \
    X(False, 82, "False") \
    X(Fix, 83, "Fix") \
    X(For, 84, "For") \
    X(Function, 85, "Function") \
    X(Get, 86, "Get") \
    X(GoTo, 87, "GoTo") \
    X(If, 88, "If") \
    X(Imp, 89, "Imp") \
    X(In, 90, "In") \
    X(Input, 91, "Input") \
    X(Int, 92, "Int") \
    X(Integer, 93, "Integer") \
    X(Is, 94, "Is") \
    X(Let, 95, "Let") \
    X(Like, 96, "Like") \
    X(Line, 97, "Line") \
    X(Long, 98, "Long") \
    X(Loop, 99, "Loop") \
    X(LSet, 100, "LSet") \
    X(Mid, 101, "Mid") \
    X(Mod, 102, "Mod") \
    X(Name, 103, "Name") \
    X(New, 104, "New") \
    X(Next, 105, "Next") \
    X(Not, 106, "Not") \
    X(Nothing, 107, "Nothing") \
    X(Null, 108, "Null") \
    X(Object, 109, "Object") \
    X(On, 110, "On") \
    X(Open, 111, "Open") \
    X(Option, 112, "Option") \
    X(Optional, 113, "Optional") \
    X(Or, 114, "Or") \
    X(ParamArray, 115, "ParamArray") \
    X(Preserve, 116, "Preserve") \
    X(Print, 117, "Print") \
    X(Private, 118, "Private") \
    X(Property, 119, "Property") \
    X(Public, 120, "Public") \
    X(Put, 121, "Put") \
    X(ReDim, 122, "ReDim") \
    X(Rem, 123, "Rem") \
    X(Resume, 124, "Resume") \
    X(RSet, 125, "RSet") \
    X(Seek, 126, "Seek") \
    X(Select, 127, "Select") \
    X(Set, 128, "Set") \
    X(Sgn, 129, "Sgn") \
    X(Single, 130, "Single") \
    X(Static, 131, "Static") \
    X(Stop, 132, "Stop") \
    X(String, 133, "String") \
    X(Sub, 134, "Sub") \
    X(Then, 135, "Then") \
    X(To, 136, "To") \
    X(True, 137, "True") \
    X(Type, 138, "Type") \
    X(Until, 139, "Until") \
    X(Variant, 140, "Variant") \
    X(Wend, 141, "Wend") \
    X(While, 142, "While") \
    X(With, 143, "With") \
    X(Write, 144, "Write") \
    X(Xor, 145, "Xor") \
    /* Any name that is not a keyword; from here on every token can be a name. */ \
    X(Id, 146, "id") \
    /* Non-reserved keywords: builtin functions and instructions, context words. */ \
    X(Abs, 147, "Abs") \
    X(Access, 148, "Access") \
    X(Alias, 149, "Alias") \
    X(All, 150, "All") \
    X(AppActivate, 151, "AppActivate") \
    X(Append, 152, "Append") \
    X(Array, 153, "Array") \
    X(Asc, 154, "Asc") \
    X(Atn, 155, "Atn") \
    X(Beep, 156, "Beep") \
    X(Binary, 157, "Binary") \
    X(ChDir, 158, "ChDir") \
    X(ChDrive, 159, "ChDrive") \
    X(Choose, 160, "Choose") \
    X(Chr, 161, "Chr") \
    X(Clipboard, 162, "Clipboard") \
    X(Command, 163, "Command") \
    X(Cos, 164, "Cos") \
    X(CreateObject, 165, "CreateObject") \
    X(CurDir, 166, "CurDir") \
    X(DateAdd, 167, "DateAdd") \
    X(DateDiff, 168, "DateDiff") \
    X(DatePart, 169, "DatePart") \
    X(DateSerial, 170, "DateSerial") \
    X(DateValue, 171, "DateValue") \
    X(Day, 172, "Day") \
    X(DDEExecute, 173, "DDEExecute") \
    X(DDEInitiate, 174, "DDEInitiate") \
    X(DDEPoke, 175, "DDEPoke") \
    X(DDERequest, 176, "DDERequest") \
    X(DDETerminate, 177, "DDETerminate") \
    X(DDETerminateAll, 178, "DDETerminateAll") \
    X(DeleteSetting, 179, "DeleteSetting") \
    X(Dialog, 180, "Dialog") \
    X(Dir, 181, "Dir") \
    X(DoEvents, 182, "DoEvents") \
    X(Environ, 183, "Environ") \
    X(Eof, 184, "EOF") \
    X(Err, 185, "Err") \
    X(Exp, 186, "Exp") \
    X(Explicit, 187, "Explicit") \
    X(FileAttr, 188, "FileAttr") \
    X(FileDateTime, 189, "FileDateTime") \
    X(FileLen, 190, "FileLen") \
    X(Format, 191, "Format") \
    X(FreeFile, 192, "FreeFile") \
    X(GetAllSettings, 193, "GetAllSettings") \
    X(GetAttr, 194, "GetAttr") \
    X(GetFilePath, 195, "GetFilePath") \
    X(GetObjectFunction, 196, "GetObject") \
    X(GetSetting, 197, "GetSetting") \
    X(Hex, 198, "Hex") \
    X(Hour, 199, "Hour") \
    X(IIf, 200, "IIf") \
    X(InputBox, 201, "InputBox") \
    X(InStr, 202, "InStr") \
    X(IsArray, 203, "IsArray") \
    X(IsDate, 204, "IsDate") \
    X(IsEmpty, 205, "IsEmpty") \
    X(IsError, 206, "IsError") \
    X(IsMissing, 207, "IsMissing") \
    X(IsNull, 208, "IsNull") \
    X(IsNumeric, 209, "IsNumeric") \
    X(IsObject, 210, "IsObject") \
    X(Kill, 211, "Kill") \
    X(LBound, 212, "LBound") \
    X(LCase, 213, "LCase") \
    X(Left, 214, "Left") \
    X(Len, 215, "Len") \
    X(Lib, 216, "Lib") \
    X(Loc, 217, "Loc") \
    X(Lock, 218, "Lock") \
    X(Lof, 219, "LOF") \
    X(Log, 220, "Log") \
    X(LTrim, 221, "LTrim") \
    X(MacroRun, 222, "MacroRun") \
    X(Me, 223, "Me") \
    X(Minute, 224, "Minute") \
    X(MkDir, 225, "MkDir") \
    X(Month, 226, "Month") \
    X(MsgBox, 227, "MsgBox") \
    X(Now, 228, "Now") \
    X(Oct, 229, "Oct") \
    X(Output, 230, "Output") \
    X(QBColor, 231, "QBColor") \
    X(Random, 232, "Random") \
    X(Randomize, 233, "Randomize") \
    X(Read, 234, "Read") \
    X(Reset, 235, "Reset") \
    X(RGB, 236, "RGB") \
    X(Right, 237, "Right") \
    X(RmDir, 238, "RmDir") \
    X(Rnd, 239, "Rnd") \
    X(RTrim, 240, "RTrim") \
    X(SaveSetting, 241, "SaveSetting") \
    X(Second, 242, "Second") \
    X(SendKeys, 243, "SendKeys") \
    X(SetAttr, 244, "SetAttr") \
    X(Shared, 245, "Shared") \
    X(Shell, 246, "Shell") \
    X(Sin, 247, "Sin") \
    X(Space, 248, "Space") \
    X(Sqr, 249, "Sqr") \
    X(Step, 250, "Step") \
    X(Str, 251, "Str") \
    X(Tan, 252, "Tan") \
    X(Time, 253, "Time") \
    X(Timer, 254, "Timer") \
    X(TimeSerial, 255, "TimeSerial") \
    X(TimeValue, 256, "TimeValue") \
    X(Trim, 257, "Trim") \
    X(TypeName, 258, "TypeName") \
    X(UBound, 259, "UBound") \
    X(UCase, 260, "UCase") \
    X(Unlock, 261, "Unlock") \
    X(UserDialog, 262, "UserDialog") \
    X(Val, 263, "Val") \
    X(VarType, 264, "VarType") \
    X(Wait, 265, "Wait") \
    X(Weekday, 266, "Weekday") \
    X(Win16, 267, "Win16") \
    X(Win32, 268, "Win32") \
    X(Year, 269, "Year") \
    /* UserDialog item words. */ \
    X(CancelButton, 270, "CancelButton") \
    X(CheckBox, 271, "CheckBox") \
    X(ComboBox, 272, "ComboBox") \
    X(DropListBox, 273, "DropListBox") \
    X(GroupBox, 274, "GroupBox") \
    X(ListBox, 275, "ListBox") \
    X(OKButton, 276, "OKButton") \
    X(OptionButton, 277, "OptionButton") \
    X(OptionGroup, 278, "OptionGroup") \
    X(Picture, 279, "Picture") \
    X(PushButton, 280, "PushButton") \
    X(Text, 281, "Text") \
    X(TextBox, 282, "TextBox") \
    /* Dialog functions. */ \
    X(DlgControlId, 283, "DlgControlId") \
    X(DlgEnable, 284, "DlgEnable") \
    X(DlgFocus, 285, "DlgFocus") \
    X(DlgListBoxArray, 286, "DlgListBoxArray") \
    X(DlgSetPicture, 287, "DlgSetPicture") \
    X(DlgText, 288, "DlgText") \
    X(DlgValue, 289, "DlgValue") \
    X(DlgVisible, 290, "DlgVisible") \
    X(DlgCount, 291, "DlgCount") \
    X(DlgName, 292, "DlgName") \
    X(DlgNumber, 293, "DlgNumber") \
    X(DlgType, 294, "DlgType") \
    X(CallersLine, 295, "CallersLine") \
    /* Added after the first table: numbers are appended, never reused. */ \
    X(FileCopy, 296, "FileCopy")

namespace qv {

// The highest number is 296, which no longer fits in 8 bits, so the enum needs a 16-bit type. Code
// that stores a token in a single byte would cut FileCopy (296) down to 40, which is Case.
enum class Token : uint16_t {
// Takes the name and the number and drops the text. Every enumerator gets its value explicitly, so
// the enum alone would accept a gap, a swapped pair or the same number under two names; the
// assertions further down reject these. X is undefined after each expansion because the next one
// gives it another meaning.
#define X(name, number, text) name = number,
    QV_TOKENS(X)
#undef X
};

// The last number plus one, as numbering starts at 0. It is written by hand: whoever appends a
// token gives it number 297, continues the line before it with a backslash and raises this count
// to 298. If the list and the count disagree, the build stops at the assertion on the table's
// size.
constexpr int kTokenCount = 297;

// Tokens numbered from Id upwards can be declared as names; the ones below never can.
constexpr int kFirstNameToken = static_cast<int>(Token::Id);
// A single comparison is enough because the list keeps all reserved words below Id. Xor (145)
// answers false; Id (146), Abs (147) and FileCopy (296) answer true. Since new tokens are appended
// at the end, a new keyword always falls on the side that can be a name; making it reserved would
// need a separate test here.
constexpr bool IsNameToken(Token token) { return static_cast<int>(token) >= kFirstNameToken; }

namespace detail {
// The empty wide literal in front joins with the narrow text that follows, so "And" in the list
// becomes L"And" here. The list can therefore keep plain literals. Entries stand in list order,
// without their numbers, so an entry is found by its number only as long as place and number
// agree.
constexpr const wchar_t *kTokenTexts[] = {
#define X(name, number, text) L"" text,
    QV_TOKENS(X)
#undef X
};
// The same numbers as in the enum, but as an array the compiler can walk through; an enum offers
// no way to list its values. It serves the two checks below.
constexpr int kTokenNumbers[] = {
#define X(name, number, text) number,
    QV_TOKENS(X)
#undef X
};
// Compares each place in the list with the number written there. If And (31) and Any (32) changed
// places, place 31 would hold 32 and the answer would be false. A number left out or used twice
// shows up in the same way, at the first place where the two differ.
constexpr bool TokenNumbersAreIndexes() {
    // The loop runs to kTokenCount and not to the array's own size, so it relies on the two being
    // equal. With a shorter array the read past its end would not be a constant expression, and
    // the build would fail as well.
    for (int i = 0; i < kTokenCount; ++i)
        if (kTokenNumbers[i] != i) return false;
    return true;
}
// Catches an entry added or removed without a change of kTokenCount. Without it a longer list
// could pass the order check, which looks only at the first kTokenCount entries, and TokenText
// would answer the empty text for the new token. The number in the message has to be changed
// together with the count.
static_assert(sizeof(kTokenNumbers) / sizeof(kTokenNumbers[0]) == kTokenCount,
              "the token table has 297 entries");
// This is what makes a token number a valid index into kTokenTexts. If it did not hold, listings
// would write the wrong word for a token.
static_assert(TokenNumbersAreIndexes(), "tokens are listed in number order without gaps");
}  // namespace detail

// The table text of a token number; the empty text for numbers outside the table.
constexpr const wchar_t *TokenText(int number) {
    // Both bounds are tested because the number may come from a plain int: -1 and 297 give the
    // empty text, 184 gives "EOF". The empty text alone does not prove a bad number, since
    // EndOfLine (0) has it too. For classes such as Id or LiteralNumber the answer is the label of
    // the class, not something from the source text. The pointer refers to a literal, so it stays
    // valid and must not be freed.
    return number >= 0 && number < kTokenCount ? detail::kTokenTexts[number] : L"";
}
// Goes through the range test as well, because a Token cast from a stored number can hold a value
// that no enumerator has.
constexpr const wchar_t *TokenText(Token token) { return TokenText(static_cast<int>(token)); }

}  // namespace qv
