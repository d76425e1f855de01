// Extensions seen from a macro: a qualified extension's name is its object, an
// unqualified one's members are global names; member calls and property puts as
// statements and inside With blocks reach the object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tally_object.h"

namespace {

class ExtensionMembersTest : public TallyTest {
protected:
    void Add(const wchar_t *name) { AddExtension(name, object); }
};

TEST_F(ExtensionMembersTest, QualifiedNameIsTheObject) {
    Add(L"App.");
    EXPECT_EQ(RunMain(L"App.Total = 5\r\n"
                      L"App.Add 2\r\n"
                      L"App.Add(3)\r\n"
                      L"Debug.Print CStr(App.Total + App.Add(10))\r\n"
                      L"App.Label = \"a+c\"\r\n"
                      L"Dim o As Object\r\n"
                      L"Set o = App\r\n"
                      L"o.Label = o.Label & \"!\"\r\n"
                      L"Debug.Print o.Label\r\n"),
              0);
    EXPECT_EQ(callback.printed, (std::vector<std::wstring>{L"30\r\n", L"a+c!\r\n"}));
    EXPECT_EQ(tally.total, 20);
}

TEST_F(ExtensionMembersTest, UnqualifiedMembersAreGlobalNames) {
    Add(L"");
    EXPECT_EQ(RunMain(L"Total = 4\r\n"
                      L"Add 3\r\n"
                      L"Label = \"x\"\r\n"
                      L"Debug.Print CStr(Total); Label\r\n"),
              0);
    EXPECT_EQ(callback.printed, (std::vector<std::wstring>{L"7x\r\n"}));
    // A name the object does not know stays an implicit variable.
    callback.printed.clear();
    EXPECT_EQ(RunMain(L"Other = 2\r\nDebug.Print CStr(Other)\r\n"), 0);
    EXPECT_EQ(callback.printed, (std::vector<std::wstring>{L"2\r\n"}));
}

// A host object whose method has no result, as C hosts often write them.
const wchar_t kBellType[] = L"=Bell\nRing Times%\nRung& = NewRung&";

class Bell {
public:
    virtual void STDMETHODCALLTYPE Ring(short times) { rung += times; }
    virtual long STDMETHODCALLTYPE GetRung() { return rung; }
    virtual void STDMETHODCALLTYPE PutRung(long value) { rung = value; }
    long rung = 0;
};

TEST_F(ExtensionMembersTest, MethodWithoutResultIsAStatement) {
    ITypeInfo *type = OA_CreateTypeW(kBellType);
    ASSERT_NE(type, nullptr);
    Bell bell;
    IDispatch *object = OA_CreateDispatch(type, ForgetTally, &bell, nullptr);
    AddExtension(L"Bell.", object);
    EXPECT_EQ(RunMain(L"Bell.Ring 2\r\n"
                      L"Bell.Ring(3)\r\n"
                      L"With Bell\r\n"
                      L"    .Ring 1\r\n"
                      L"End With\r\n"
                      L"Debug.Print CStr(Bell.Rung)\r\n"),
              0);
    EXPECT_EQ(callback.printed, (std::vector<std::wstring>{L"6\r\n"}));
    EXPECT_EQ(bell.rung, 6);
    object->Release();
    type->Release();
}

TEST_F(ExtensionMembersTest, PrefixedExtensionNamesItsMembers) {
    Add(L"Tally");
    EXPECT_EQ(RunMain(L"TallyAdd 6\r\nDebug.Print CStr(TallyTotal)\r\n"), 0);
    EXPECT_EQ(callback.printed, (std::vector<std::wstring>{L"6\r\n"}));
}

TEST_F(ExtensionMembersTest, WithBlockMembers) {
    Add(L"App.");
    EXPECT_EQ(RunMain(L"With App\r\n"
                      L"    .Total = 1\r\n"
                      L"    .Add 4\r\n"
                      L"    .Label = \"w\"\r\n"
                      L"    Debug.Print .Label & CStr(.Total)\r\n"
                      L"End With\r\n"),
              0);
    EXPECT_EQ(callback.printed, (std::vector<std::wstring>{L"w5\r\n"}));
}

TEST_F(ExtensionMembersTest, GoToIntoOrOutOfWithBlock) {
    Add(L"App.");
    const wchar_t *const bodies[] = {
        L"GoTo Inside\r\nWith App\r\nInside:\r\n    .Add 1\r\nEnd With\r\n",
        L"With App\r\n    GoTo Outside\r\nEnd With\r\nOutside:\r\nWith App\r\n"
        L"    .Add 1\r\nEnd With\r\n",
    };
    // The second leaves the first block's slot below the new one, which is still its own.
    EXPECT_EQ(RunMain(bodies[0]), 10035);
    EXPECT_EQ(RunMain(bodies[1]), 0);
}

TEST_F(ExtensionMembersTest, MemberErrors) {
    Add(L"App.");
    struct Case {
        const wchar_t *body;
        long number;
    };
    const Case cases[] = {
        // Members of a described object bind when the macro compiles; through a
        // generic Object variable they are found only when the call runs.
        {L"App.Missing 1\r\n", 10550},
        {L"Dim o As Object\r\nSet o = App\r\no.Missing 1\r\n", 10091},
        {L"App.Total = \"x\"\r\n", 10080},
        {L"App.Total(1) = 2\r\n", 10019},
        {L"x = App.Add\r\n", 10627},
        {L"App.Add \"a\"\r\n", 10081},
        {L"x = App.Label * 2\r\n", 10538},
        {L"App.Total\r\n", 10559},
        {L".Add 1\r\n", 10609},
    };
    for (const Case &c : cases) EXPECT_EQ(RunMain(c.body), c.number) << c.body;
}

}  // namespace
