// The token table and what is derived from it: numbers and spellings, character classes,
// the keyword hash, the blocked keyword set and the keyword text for colouring.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleauto.h>

#include <string>
#include <string_view>
#include <vector>

#include "language/blocked_keywords.h"
#include "language/keyword_list.h"
#include "language/token_table.h"
#include "core/tokens.h"

namespace {

using qv::Token;

// A null string becomes "(null)", so the comparisons with empty text below also prove that a real,
// empty string was returned. The string is freed here and must not be used again.
std::wstring Take(BSTR text) {
    std::wstring result = text ? std::wstring(text, SysStringLen(text)) : L"(null)";
    SysFreeString(text);
    return result;
}

// The vocabulary in number order: the keyword text's first and third lines.
const wchar_t kReservedWords[] =
    L"And Any As Begin Boolean ByRef Byte ByVal Call Case CBool CByte CCur CDate CDbl CInt "
    L"CLng Close Const CSng CStr Currency CVar CVDate CVErr Date Debug Declare DefBool DefByte "
    L"DefCur DefDate DefDbl DefInt DefLng DefSng DefStr DefObj DefVar Dim Do Double Each Else "
    L"ElseIf Empty End Erase Error Eqv Exit False Fix For Function Get GoTo If Imp In Input "
    L"Int Integer Is Let Like Line Long Loop LSet Mid Mod Name New Next Not Nothing Null "
    L"Object On Open Option Optional Or ParamArray Preserve Print Private Property Public Put "
    L"ReDim Rem Resume RSet Seek Select Set Sgn Single Static Stop String Sub Then To True "
    L"Type Until Variant Wend While With Write Xor ";
// Each word, the last one included, is followed by a blank, as in the text that KeywordListText
// builds. The words run from token 147 to 295; FileCopy, number 296, is in the token table but not
// in this text.
const wchar_t kOtherKeywords[] =
    L"Abs Access Alias All AppActivate Append Array Asc Atn Beep Binary ChDir ChDrive Choose "
    L"Chr Clipboard Command Cos CreateObject CurDir DateAdd DateDiff DatePart DateSerial "
    L"DateValue Day DDEExecute DDEInitiate DDEPoke DDERequest DDETerminate DDETerminateAll "
    L"DeleteSetting Dialog Dir DoEvents Environ EOF Err Exp Explicit FileAttr FileDateTime "
    L"FileLen Format FreeFile GetAllSettings GetAttr GetFilePath GetObject GetSetting Hex "
    L"Hour IIf InputBox InStr IsArray IsDate IsEmpty IsError IsMissing IsNull IsNumeric "
    L"IsObject Kill LBound LCase Left Len Lib Loc Lock LOF Log LTrim MacroRun Me Minute MkDir "
    L"Month MsgBox Now Oct Output QBColor Random Randomize Read Reset RGB Right RmDir Rnd "
    L"RTrim SaveSetting Second SendKeys SetAttr Shared Shell Sin Space Sqr Step Str Tan Time "
    L"Timer TimeSerial TimeValue Trim TypeName UBound UCase Unlock UserDialog Val VarType Wait "
    L"Weekday Win16 Win32 Year CancelButton CheckBox ComboBox DropListBox GroupBox ListBox "
    L"OKButton OptionButton OptionGroup Picture PushButton Text TextBox DlgControlId DlgEnable "
    L"DlgFocus DlgListBoxArray DlgSetPicture DlgText DlgValue DlgVisible DlgCount DlgName "
    L"DlgNumber DlgType CallersLine ";

TEST(TokenTable, NumbersAndTextsOfTheFixedEntries) {
    struct Row {
        Token token;
        int number;
        const wchar_t *text;
    };
    // Samples from both ends of the number ranges and from points between them, so an entry added
    // or removed in the middle shifts a later row and fails.
    const Row rows[] = {
        {Token::EndOfLine, 0, L""},          {Token::Operator, 1, L"operator"},
        {Token::LiteralDate, 2, L"literal-date"}, {Token::LiteralNumber, 3, L"literal-number"},
        {Token::LiteralString, 4, L"literal-string"}, {Token::Other, 5, L"other"},
        {Token::Bang, 6, L"!"},              {Token::GreaterEqual, 8, L">="},
        {Token::NotEqual, 12, L"<>"},        {Token::ColonEqual, 14, L":="},
        {Token::Backslash, 19, L"\\"},       {Token::Semicolon, 29, L";"},
        {Token::Reserved, 30, L"reserved"},  {Token::And, 31, L"And"},
        {Token::Xor, 145, L"Xor"},           {Token::Id, 146, L"id"},
        {Token::Abs, 147, L"Abs"},           {Token::Eof, 184, L"EOF"},
        {Token::GetObjectFunction, 196, L"GetObject"}, {Token::Lof, 219, L"LOF"},
        {Token::Year, 269, L"Year"},         {Token::CancelButton, 270, L"CancelButton"},
        {Token::DlgControlId, 283, L"DlgControlId"}, {Token::CallersLine, 295, L"CallersLine"},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(static_cast<int>(row.token), row.number) << row.text;
        EXPECT_STREQ(qv::TokenText(row.token), row.text) << row.number;
    }
    // Valid numbers are 0 to 296. Numbers outside that range, 297 and -1 here, give an empty text
    // rather than null.
    EXPECT_EQ(qv::kTokenCount, 297);
    EXPECT_STREQ(qv::TokenText(296), L"FileCopy");
    EXPECT_STREQ(qv::TokenText(297), L"");
    EXPECT_STREQ(qv::TokenText(-1), L"");
    // Xor, 145, is the last reserved word and Id, 146, comes right after it, so this pair pins the
    // border where name tokens start.
    EXPECT_FALSE(qv::IsNameToken(Token::Xor));
    EXPECT_TRUE(qv::IsNameToken(Token::Id));
    EXPECT_TRUE(qv::IsNameToken(Token::CallersLine));
}

TEST(TokenTable, PunctuationInNumberOrder) {
    std::wstring texts;
    // Joins the 24 spellings into one text, so a swapped pair shows up in a single comparison.
    // None of them contains a blank, which keeps the separator unambiguous.
    for (int number = 6; number <= 29; ++number)
        texts += std::wstring(qv::TokenText(number)) + L" ";
    EXPECT_EQ(texts, L"! = >= > <= < <> : := , ' & / \\ $ . ^ - * ) ( + # ; ");
}

TEST(CharacterClasses, EachCharacterBeginsItsKindOfToken) {
    struct Row {
        wchar_t c;
        Token kind;
    };
    // The characters : < and > can each begin a longer operator such as := or <>, so they share
    // the class Operator, while = has its own token. An opening bracket begins a name. A line feed
    // and the characters above 127 tried here are Other, even where they are letters.
    const Row rows[] = {
        {L':', Token::Operator}, {L'<', Token::Operator}, {L'>', Token::Operator},
        {L'=', Token::Equal},    {L'&', Token::Ampersand}, {L'.', Token::Dot},
        {L'!', Token::Bang},     {L'#', Token::Hash},     {L'\'', Token::Apostrophe},
        {L'a', Token::Id},       {L'Z', Token::Id},       {L'[', Token::Id},
        {L'0', Token::LiteralNumber}, {L'9', Token::LiteralNumber}, {L'"', Token::LiteralString},
        {L'_', Token::Other},    {L'?', Token::Other},    {L'@', Token::Other},
        {L'%', Token::Other},    {L'{', Token::Other},    {L'}', Token::Other},
        {L'|', Token::Other},    {L'~', Token::Other},    {L']', Token::Other},
        {L'\n', Token::Other},   {127, Token::Other},     {0xC4, Token::Other},
        {0x410, Token::Other},   {0xFFFF, Token::Other},
    };
    for (const Row &row : rows)
        EXPECT_EQ(qv::CharacterClass(row.c), row.kind) << "character " << static_cast<int>(row.c);
}

// Characters at even positions add their low five bits, those at odd positions add them times 16.
// For Dim that is 4 + 9 * 16 + 13 = 161.
TEST(KeywordHash, SumsTheLowFiveBitsTwoAtATime) {
    EXPECT_EQ(qv::KeywordHash(L"", 0), 0u);
    EXPECT_EQ(qv::KeywordHash(L"ab", 2), 1u + 2u * 16);
    EXPECT_EQ(qv::KeywordHash(L"Dim", 3), 4u + 9u * 16 + 13u);
    // Upper and lower case letters differ only in bit 0x20, which lies above the low five bits, so
    // case can't change the hash.
    EXPECT_EQ(qv::KeywordHash(L"DIM", 3), qv::KeywordHash(L"dim", 3));
    // 255 characters of code 127: 128 even ones add 31, 127 odd ones add 496; masked.
    std::wstring long127(255, wchar_t(127));
    // The raw sum is 3968 + 62992 = 66960, and the mask leaves 1424. The hash therefore stays
    // within 0 to 2047 however long the name is.
    EXPECT_EQ(qv::KeywordHash(long127.c_str(), long127.size()), (128u * 31 + 127u * 496) & 2047);
}

TEST(KeywordHash, EveryKeywordFindsItsTokenInAnyCase) {
    for (int number = 31; number < qv::kTokenCount; ++number) {
        // Number 146 is the entry for names in general. Its text "id" is not a keyword, so looking
        // it up proves nothing about the hash.
        if (number == 146) continue;
        std::wstring text = qv::TokenText(number), upper = text, lower = text;
        for (wchar_t &c : upper) c = static_cast<wchar_t>(towupper(c));
        for (wchar_t &c : lower) c = static_cast<wchar_t>(towlower(c));
        EXPECT_EQ(static_cast<int>(qv::LookupKeyword(text.c_str())), number) << text;
        EXPECT_EQ(static_cast<int>(qv::LookupKeyword(upper.c_str())), number) << upper;
        // This call passes the length, the two above rely on the terminating null; both forms must
        // find the same token.
        EXPECT_EQ(static_cast<int>(qv::LookupKeyword(lower.data(), lower.size())), number) << lower;
    }
}

TEST(KeywordHash, NamesAndInternalEntriesAreNotKeywords) {
    // These include table texts that are not keywords, near misses by one letter, and joined
    // words. In the name with character 0x129, the low five bits are 9, the same as for i, so it
    // hashes exactly like Dim and only a comparison of whole characters rejects it.
    const wchar_t *names[] = {L"Foo", L"Dimx", L"Di", L"", L"id", L"reserved", L"operator",
                              L"other", L"+", L":=", L"Endd", L"End If", L"Win64", L"EndSub",
                              L"D\x0129m", L"Dim\x00e9"};
    for (const wchar_t *name : names) EXPECT_EQ(qv::LookupKeyword(name), Token::Id) << name;
    // A null name is accepted and treated as an ordinary name.
    EXPECT_EQ(qv::LookupKeyword(nullptr), Token::Id);
    EXPECT_EQ(qv::LookupKeyword(L"Dimension", 3), Token::Dim);  // the length decides
}

TEST(KeywordHash, SlotsHoldEachKeywordOnceAlongItsProbe) {
    // Maps each token number to the slot that holds it; -1 means not found yet, which is also how
    // a second occurrence is noticed.
    std::vector<int> slotOf(qv::kTokenCount, -1);
    int used = 0;
    for (int slot = 0; slot < qv::kKeywordHashSlots; ++slot) {
        int number = qv::KeywordHashSlot(slot);
        // 0 can mark an empty slot because token 0 is EndOfLine, which is not a keyword.
        if (number == 0) continue;
        ++used;
        // Must stop the test rather than only report, since the number is used as an index into
        // slotOf just below.
        ASSERT_TRUE(number >= 31 && number < qv::kTokenCount && number != 146) << number;
        EXPECT_EQ(slotOf[number], -1) << "token " << number << " twice";
        slotOf[number] = slot;
    }
    // Numbers 31 to 296 are 266 entries, less the one for Id. Together with the check for
    // duplicates, this count proves that no keyword is missing.
    EXPECT_EQ(used, 265);
    for (int number = 31; number < qv::kTokenCount; ++number) {
        if (number == 146) continue;
        // The walk below starts at the keyword's hash and goes on slot by slot, wrapping from the
        // last one to 0. Should a keyword have no slot, the assertion ends the walk at the first
        // empty slot.
        const wchar_t *text = qv::TokenText(number);
        // No empty slot lies between a keyword's hash slot and the slot that holds it.
        for (int slot = qv::KeywordHash(text, wcslen(text)); slot != slotOf[number];
             slot = (slot + 1) % qv::kKeywordHashSlots)
            ASSERT_NE(qv::KeywordHashSlot(slot), 0) << text;
    }
}

TEST(BlockedKeywords, PutIgnoresNamesAndGetListsInNumberOrder) {
    qv::BlockedKeywords blocked;
    EXPECT_EQ(Take(blocked.Get()), L"");
    blocked.Put(L"GoTo Shell Foo");
    EXPECT_TRUE(blocked.IsBlocked(Token::GoTo));
    EXPECT_TRUE(blocked.IsBlocked(Token::Shell));
    // Foo looks up as Id. If Put stored that, ordinary names would be blocked along with it.
    EXPECT_FALSE(blocked.IsBlocked(Token::Id));
    EXPECT_EQ(Take(blocked.Get()), L"GoTo Shell ");

    struct Row {
        const wchar_t *put;
        const wchar_t *get;
    };
    // The rows share one object, so each also shows that Put replaces the earlier set instead of
    // adding to it. Blanks, tabs and line ends separate words, repeats count once, and Get orders
    // by number: Declare and Open are reserved words and come before Kill.
    const Row rows[] = {
        {L"shell  goto", L"GoTo Shell "},      {L"Kill Declare Open", L"Declare Open Kill "},
        {L"id reserved + := other", L""},      {L"", L""},
        {L" CallersLine\tAnd\r\nXor ", L"And Xor CallersLine "},
        {L"Dim Dim", L"Dim "},
    };
    for (const Row &row : rows) {
        blocked.Put(row.put);
        EXPECT_EQ(Take(blocked.Get()), row.get) << row.put;
    }
    // Gives the null below something to clear; on an empty set the check would pass even if null
    // were ignored.
    blocked.Put(L"Shell");
    blocked.Put(nullptr);
    EXPECT_EQ(Take(blocked.Get()), L"");
    // The length of 4 ends the text after Kill, so Shell is not read.
    blocked.Put(L"Kill Shell", 4);
    EXPECT_EQ(Take(blocked.Get()), L"Kill ");
}

TEST(KeywordList, ThreeLinesOfWordsEachFollowedByABlank) {
    std::wstring reserved = kReservedWords, other = kOtherKeywords;
    // Without extra words the middle line is still there but empty, so the other keywords stay on
    // the third line.
    EXPECT_EQ(Take(qv::KeywordListText({})), reserved + L"\r\n\r\n" + other + L"\r\n");
    // The extra words keep the order given. Name is also a reserved word and is still listed here,
    // so the middle line is not filtered against the keywords.
    const std::wstring_view words[] = {L"Sheet", L"Sheet.Cells", L"Name"};
    EXPECT_EQ(Take(qv::KeywordListText(words)),
              reserved + L"\r\nSheet Sheet.Cells Name \r\n" + other + L"\r\n");
}

}  // namespace
