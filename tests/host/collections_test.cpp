// For Each over automation collections, with Wine's Scripting objects as the peers: the
// new-enumerator member's elements in order, and the errors for an empty reference and
// for an object that is no collection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../unit/fake_callback.h"
#include "quorvel.h"

namespace {

IDispatch *Create(const wchar_t *progId) {
    CLSID clsid;
    IDispatch *object = nullptr;
    if (FAILED(CLSIDFromProgID(progId, &clsid))) return nullptr;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                reinterpret_cast<void **>(&object))))
        return nullptr;
    return object;
}

class CollectionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        CODEUNIT created = QV_CreateCodeUnit();
        ASSERT_NE(created, nullptr);
        unit = static_cast<ICodeUnit *>(created);
        ASSERT_EQ(unit->SetCallBack(&callback), S_OK);
        dictionary = Create(L"Scripting.Dictionary");
        files = Create(L"Scripting.FileSystemObject");
        ASSERT_NE(dictionary, nullptr);
        ASSERT_NE(files, nullptr);
        Add(L"D.", dictionary);
        Add(L"Files.", files);
    }
    void TearDown() override {
        if (unit) unit->Release();
        if (dictionary) dictionary->Release();
        if (files) files->Release();
        CoUninitialize();
    }
    void Add(const wchar_t *name, IDispatch *object) {
        BSTR text = SysAllocString(name);
        EXPECT_EQ(unit->AddExtension(text, object), S_OK);
        SysFreeString(text);
    }
    // Runs the lines as the body of Main; answers the error number (0 when none).
    long RunMain(const std::wstring &body) {
        callback.macros[L"C:\\M\\each.qvb"] = L"Sub Main\r\n" + body + L"End Sub\r\n";
        BSTR name = SysAllocString(L"C:\\M\\each.qvb");
        VARIANT_BOOL ok = 0;
        EXPECT_EQ(unit->Start(name, &ok), S_OK);
        SysFreeString(name);
        if (ok != VARIANT_TRUE) return QV_ErrorNumber(unit) ? QV_ErrorNumber(unit) : -1;
        VARIANT_BOOL active = VARIANT_TRUE;
        EXPECT_EQ(unit->Run(0, &active), S_OK);
        long number = QV_ErrorNumber(unit);
        VARIANT_BOOL halted = 0;
        if (number) unit->HaltAll(&halted);
        return number;
    }

    FakeCallBack callback;
    ICodeUnit *unit = nullptr;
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
