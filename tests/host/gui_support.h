// Helpers for tests that meet windows as a user does: waits that always end, finding the
// windows a macro or the editor shows, and PNG screenshots under the build tree.
#pragma once

#include <windows.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace gui {

// Polls `probe` every 20 ms until it answers true or `timeoutMs` passes; messages of the
// calling thread are dispatched meanwhile so a window it owns stays alive. True if it did.
bool WaitFor(const std::function<bool()> &probe, DWORD timeoutMs = 5000);

// The first visible top-level window of this process with that class (null: any) and that
// caption (null: any), waited for up to `timeoutMs`; null if none came.
HWND WaitForTopWindow(const wchar_t *className, const wchar_t *caption,
                      DWORD timeoutMs = 5000);

// The class name and text of a window, as the platform reports them.
std::wstring ClassOf(HWND window);
std::wstring TextOf(HWND window);

// The direct children of a window in Z order (the order a dialog creates its controls).
std::vector<HWND> Children(HWND window);

// A child's rectangle in the client coordinates of its parent.
RECT ClientRectIn(HWND child);

// Types the keys as the keyboard would (SendInput): each pressed in order, then released
// in reverse order, so {VK_CONTROL, 'F'} is Ctrl+F. The input goes to the focused window.
void PressKeys(std::initializer_list<WORD> keys);

// Clicks a button of a dialog as its notification: WM_COMMAND with BN_CLICKED, posted.
void ClickButton(HWND dialog, int id);

// Writes what the screen shows of the window (with its frame) as
// <build>/screenshots/<name>.png, creating the folder. Waits briefly for painting first.
// Answers the path written, or "" when the capture failed.
std::string SaveScreenshot(HWND window, const std::string &name);

// Encodes 24-bit rows (top first, RGB order) as a PNG file; true on success.
bool WritePng(const std::string &path, int width, int height, const std::vector<BYTE> &rgb);

// Runs `work` on a new thread and waits up to `timeoutMs` for it to end. A test drives a
// window from one thread while the code that shows it runs on the other. False on time-out;
// the thread is then left to end on its own (it is never killed).
class Worker {
public:
    explicit Worker(std::function<void()> work);
    ~Worker();
    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;
    bool Join(DWORD timeoutMs = 10000);
    DWORD ThreadId() const { return threadId; }

private:
    static DWORD WINAPI Main(void *self);
    std::function<void()> work;
    HANDLE thread = nullptr;
    DWORD threadId = 0;
};

}  // namespace gui
