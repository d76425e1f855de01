// For Each over automation collections, with Wine's Scripting objects as the peers: the
// new-enumerator member's elements in order, and the errors for an empty reference and
// for an object that is no collection.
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

}  // namespace
