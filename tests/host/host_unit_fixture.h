// A CodeUnit created through the exports with a fake callback installed, shared by the
// host tests; and Take, which turns a BSTR result into a string and frees it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "../unit/fake_callback.h"
#include "quorvel.h"

inline std::wstring Take(BSTR text) {
    std::wstring result = text ? std::wstring(text, SysStringLen(text)) : std::wstring();
    SysFreeString(text);
    return result;
}

class HostUnitTest : public ::testing::Test {
protected:
    void SetUp() override {
        CODEUNIT created = QV_CreateCodeUnit();
        ASSERT_NE(created, nullptr);
        unit = static_cast<ICodeUnit *>(created);
        ASSERT_EQ(unit->SetCallBack(&callback), S_OK);
    }
    void TearDown() override { unit->Release(); }

    FakeCallBack callback;
    ICodeUnit *unit = nullptr;
};
