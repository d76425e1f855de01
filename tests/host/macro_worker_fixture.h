// A host unit whose macro runs on a worker thread, so that the test thread can meet the
// windows the macro shows; every join has a time limit.
#pragma once

#include <memory>
#include <string>

#include "gui_support.h"
#include "host_unit_fixture.h"

class MacroWorkerTest : public HostUnitTest {
protected:
    // Runs the lines as Main on a worker thread; `error` gets what RunMain answers.
    void RunInBackground(const std::wstring &body) {
        worker = std::make_unique<gui::Worker>([this, body] { error = RunMain(body); });
    }
    bool Finish(DWORD timeoutMs = 8000) { return worker && worker->Join(timeoutMs); }

    // The i-th Debug.Print line without its line end; "<none>" when there is none.
    std::wstring Printed(size_t i) const {
        if (i >= callback.printed.size()) return L"<none>";
        std::wstring line = callback.printed[i];
        if (line.size() >= 2 && line.compare(line.size() - 2, 2, L"\r\n") == 0)
            line.resize(line.size() - 2);
        return line;
    }

    std::unique_ptr<gui::Worker> worker;
    long error = -1;
};
