// Collections with Wine's Scripting objects as the peers: For Each takes the
// new-enumerator member's elements in order (errors for an empty reference and for an
// object that is no collection); the default member takes arguments and `!` names, read
// and assigned, on an extension and on an object variable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_unit_fixture.h"

namespace {

class CollectionsTest : public HostUnitTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        HostUnitTest::SetUp();
        dictionary = CreateByProgId(L"Scripting.Dictionary");
        files = CreateByProgId(L"Scripting.FileSystemObject");
        ASSERT_NE(dictionary, nullptr);
        ASSERT_NE(files, nullptr);
        AddExtension(L"D.", dictionary);
        AddExtension(L"Files.", files);
    }
    void TearDown() override {
        HostUnitTest::TearDown();
        if (dictionary) dictionary->Release();
        if (files) files->Release();
        CoUninitialize();
    }
    IDispatch *dictionary = nullptr;
    IDispatch *files = nullptr;
};

TEST_F(CollectionsTest, ForEachTakesTheEnumeratedElementsInOrder) {
    EXPECT_EQ(RunMain(L"D.Add \"a\", 1\r\nD.Add \"b\", 20\r\nD.Add \"c\", 300\r\n"
                      L"For Each k In D\r\nDebug.Print k & \"=\" & D.Item(k)\r\nNext k\r\n"
                      L"For Each k In D\r\nIf k = \"b\" Then Exit For\r\nNext\r\n"
                      L"Debug.Print \"left at \" & k\r\n"
                      L"D.RemoveAll\r\nFor Each k In D\r\nDebug.Print \"never\"\r\nNext\r\n"),
              0);
    EXPECT_EQ(callback.printed, (std::vector<std::wstring>{L"a=1\r\n", L"b=20\r\n", L"c=300\r\n",
                                                           L"left at b\r\n"}));
}

TEST_F(CollectionsTest, ForEachRefusesAnEmptyReferenceAndAnObjectWithoutEnumerator) {
    EXPECT_EQ(RunMain(L"Dim o As Object\r\nFor Each x In o\r\nNext\r\n"), 10094);
    EXPECT_EQ(RunMain(L"For Each x In Files\r\nNext\r\n"), 10090);
    EXPECT_EQ(RunMain(L"n = 3\r\nFor Each x In n\r\nNext\r\n"), 10080);
}

TEST_F(CollectionsTest, DefaultMemberWithArgumentsAndBangNames) {
    EXPECT_EQ(RunMain(L"D(\"a\") = 5\r\nD!b = 2\r\n"
                      L"Debug.Print D(\"a\") & \" \" & D!b & \" \" & D.Item(\"b\")\r\n"
                      L"Dim o As Object\r\nSet o = D\r\n"
                      L"o!c = 3\r\no(\"e\") = 4\r\n"
                      L"Debug.Print o!c + o(\"e\") + o.Count\r\n"
                      L"x! = 2.5\r\nDebug.Print x!\r\n"),
              0);
    EXPECT_EQ(callback.printed,
              (std::vector<std::wstring>{L"5 2 2\r\n", L"11&\r\n", L"2.5!\r\n"}));
}

}  // namespace
