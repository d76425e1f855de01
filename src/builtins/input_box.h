// The InputBox dialog: built at run time from an empty template, its controls placed in
// the engine's dialog units (1/8 of the dialog font's average character width, 1/12 of
// its height).
#pragma once

#include <windows.h>

#include "builtins/dialog_units.h"
#include "builtins/interactive_host.h"

namespace qv::builtins {

// The controls of the InputBox in creation order, in engine dialog units.
struct InputBoxControl {
    const wchar_t *windowClass;
    int id;
    int x, y, width, height;
    DWORD style;
};

constexpr int kInputBoxWidth = 460;
constexpr int kInputBoxHeight = 50;
constexpr int kInputBoxTextLimit = 255;
constexpr int kInputBoxPromptId = -1;
constexpr int kInputBoxEditId = 100;
extern const InputBoxControl kInputBoxControls[4];

class InputBoxDialog final : public ModalBox {
public:
    // x and y in engine units; both -1: centred on the screen. The texts must outlive Show.
    InputBoxDialog(const wchar_t *prompt, const wchar_t *title, const wchar_t *initial, int x,
                   int y)
        : prompt_(prompt), title_(title), initial_(initial), x_(x), y_(y) {}
    // IDOK with the text in Answer, or IDCANCEL.
    INT_PTR Show(HWND owner) override;
    const wchar_t *Answer() const { return answer_; }

private:
    static INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    void Initialise(HWND dialog);

    const wchar_t *prompt_;
    const wchar_t *title_;
    const wchar_t *initial_;
    int x_, y_;
    wchar_t answer_[kInputBoxTextLimit + 1] = L"";
};

}  // namespace qv::builtins
