// The print job met as a user meets it: Print Setup and the printing dialog driven from
// the test thread while the job runs on another. The pages that come out are checked by
// tests/printing/print_test.py, which starts a PDF printer and runs the PrintJobPrinter
// tests; without it they are skipped.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "../host/box_recorder.h"
#include "../host/gui_support.h"
#include "editor/printing/print_job.h"

#include <commdlg.h>

namespace {

using qv::printing::PrintRequest;
using qv::printing::PrintResult;
using qv::printing::PrintSheet;

const char kTitle[] = "Quorvel Basic Test";

HFONT SheetFont() {
    return CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN,
                       "Courier New");
}

PrintRequest Request(const std::string &name, const std::string &text) {
    PrintRequest r;
    r.title = kTitle;
    r.sheetName = name;
    r.text = text;
    return r;
}

// A remembered choice naming that device.
void RememberDevice(const char *driverName, const char *deviceName) {
    char driver[16] = "", device[64] = "";
    strncpy(driver, driverName, sizeof driver - 1);
    strncpy(device, deviceName, sizeof device - 1);
    const char port[] = "";
    size_t size = sizeof(DEVNAMES) + sizeof driver + sizeof device + sizeof port;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto *names = static_cast<DEVNAMES *>(GlobalLock(block));
    char *base = reinterpret_cast<char *>(names);
    names->wDriverOffset = sizeof(DEVNAMES);
    names->wDeviceOffset = static_cast<WORD>(names->wDriverOffset + sizeof driver);
    names->wOutputOffset = static_cast<WORD>(names->wDeviceOffset + sizeof device);
    memcpy(base + names->wDriverOffset, driver, sizeof driver);
    memcpy(base + names->wDeviceOffset, device, sizeof device);
    GlobalUnlock(block);
    qv::printing::RememberedPrinter() = {nullptr, block};
}

// Without a printer the job never starts: a printer that does not exist, and a device
// that has a context but takes no documents (the screen).
TEST(PrintJobTest, FailuresAreShownWithTheSheetName) {
    struct Case {
        const char *driver, *device;
        std::string shown;
    };
    const Case cases[] = {
        {"winspool", "No Such Printer", "Cannot print Missing.qvb"},
        {"DISPLAY", "DISPLAY", "Unable to start print job"},
    };
    qv::printing::PrinterChoice saved = qv::printing::RememberedPrinter();
    for (const Case &c : cases) {
        RememberDevice(c.driver, c.device);
        BoxRecorder boxes;
        ASSERT_TRUE(boxes.Installed());
        EXPECT_EQ(PrintSheet(Request("Missing.qvb", "Sub Main\r\nEnd Sub\r\n")),
                  PrintResult::Failed);
        ASSERT_EQ(boxes.boxes.size(), 1u) << c.device;
        EXPECT_EQ(boxes.boxes[0].caption, kTitle);
        EXPECT_EQ(boxes.boxes[0].text.substr(0, c.shown.size()), c.shown) << c.device;
        GlobalFree(qv::printing::RememberedPrinter().devNames);
    }
    qv::printing::RememberedPrinter() = saved;
}

// The tests below need the printer the driver script sets up.
class PrintJobPrinterTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char *sheets = getenv("QV_PRINT_SHEETS");
        const char *printer = getenv("QV_PRINTER");
        if (!sheets || !printer) GTEST_SKIP() << "no test printer";
        folder = sheets;
        printerName = printer;
    }
    std::string Sheet(const std::string &name) {
        std::ifstream in(folder + "\\" + name + ".txt", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string folder, printerName;
};

std::string RememberedDevice() {
    HGLOBAL block = qv::printing::RememberedPrinter().devNames;
    if (!block) return std::string();
    auto *names = static_cast<DEVNAMES *>(GlobalLock(block));
    std::string device = reinterpret_cast<const char *>(names) + names->wDeviceOffset;
    GlobalUnlock(block);
    return device;
}

// Print Setup, then the sheets on the printer chosen there; the printing dialog is
// on screen while each job runs.
TEST_F(PrintJobPrinterTest, PrintSetupThenEachSheet) {
    int begun = 0, ended = 0;
    struct Counts {
        int *begun, *ended;
    } counts{&begun, &ended};
    qv::printing::ModalBracket modal;
    modal.begin = [](void *c) { ++*static_cast<Counts *>(c)->begun; };
    modal.end = [](void *c) { ++*static_cast<Counts *>(c)->ended; };
    modal.context = &counts;
    bool confirmed = false;
    {
        gui::Worker setup([&] { confirmed = qv::printing::PrintSetup(nullptr, modal); });
        HWND dialog = gui::WaitForTopWindow(L"#32770", L"Print Setup", 10000);
        ASSERT_NE(dialog, nullptr);
        gui::SaveScreenshot(dialog, "print_setup");
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        ASSERT_TRUE(setup.Join(10000));
    }
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(RememberedDevice(), printerName);
    EXPECT_EQ(begun, 1);
    EXPECT_EQ(ended, 1);

    HFONT font = SheetFont();
    for (const char *name : {"LayoutSheet", "EmptySheet"}) {
        PrintRequest r = Request(name, Sheet(name));
        r.font = font;
        r.modal = modal;
        PrintResult result = PrintResult::Failed;
        gui::Worker job([&] { result = PrintSheet(r); });
        HWND printing = gui::WaitForTopWindow(L"#32770", L"Quorvel Basic Test", 10000);
        ASSERT_NE(printing, nullptr) << name;
        if (std::string(name) == "LayoutSheet") gui::SaveScreenshot(printing, "printing_dialog");
        ASSERT_TRUE(job.Join(60000)) << name;
        EXPECT_EQ(result, PrintResult::Printed) << name;
    }
    EXPECT_EQ(begun, 3);
    EXPECT_EQ(ended, 3);
    DeleteObject(font);
}

// Cancel in the printing dialog stops the job; nothing is printed.
TEST_F(PrintJobPrinterTest, CancelStopsTheJob) {
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "CancelledSheet line " + std::to_string(i) + "\r\n";
    PrintRequest r = Request("CancelledSheet", text);
    PrintResult result = PrintResult::Printed;
    gui::Worker job([&] { result = PrintSheet(r); });
    HWND printing = gui::WaitForTopWindow(L"#32770", L"Quorvel Basic Test", 10000);
    ASSERT_NE(printing, nullptr);
    PostMessageA(printing, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    ASSERT_TRUE(job.Join(60000));
    EXPECT_EQ(result, PrintResult::Cancelled);
}

}  // namespace
