// Waits, window lookups and screenshots for the window tests (see gui_support.h).
#include "gui_support.h"

#include <cstdio>
#include <cstdint>

#ifndef QV_BINARY_DIR
#define QV_BINARY_DIR "."
#endif

namespace gui {

bool WaitFor(const std::function<bool()> &probe, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    for (;;) {
        if (probe()) return true;
        if (GetTickCount() - start >= timeoutMs) return false;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(20);
    }
}

namespace {

struct TopSearch {
    const wchar_t *className;
    const wchar_t *caption;
    HWND found;
};

BOOL CALLBACK MatchTop(HWND window, LPARAM data) {
    auto *search = reinterpret_cast<TopSearch *>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
    if (search->className && ClassOf(window) != search->className) return TRUE;
    if (search->caption && TextOf(window) != search->caption) return TRUE;
    search->found = window;
    return FALSE;
}

BOOL CALLBACK CollectChild(HWND window, LPARAM data) {
    auto *list = reinterpret_cast<std::vector<HWND> *>(data);
    list->push_back(window);
    return TRUE;
}

// PNG's CRC-32 (polynomial 0xEDB88320) and zlib's Adler-32.
uint32_t Crc32(const BYTE *data, size_t length, uint32_t crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

void PutBig32(std::vector<BYTE> &out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(BYTE(value >> shift));
}

void PutChunk(std::vector<BYTE> &out, const char *type, const std::vector<BYTE> &data) {
    PutBig32(out, uint32_t(data.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBig32(out, Crc32(out.data() + start, out.size() - start));
}

// A zlib stream of stored (uncompressed) blocks: no compressor needed, any viewer reads it.
std::vector<BYTE> StoredZlib(const std::vector<BYTE> &raw) {
    std::vector<BYTE> out = {0x78, 0x01};
    size_t offset = 0;
    do {
        size_t length = raw.size() - offset;
        if (length > 65535) length = 65535;
        bool last = offset + length == raw.size();
        out.push_back(last ? 1 : 0);
        out.push_back(BYTE(length));
        out.push_back(BYTE(length >> 8));
        out.push_back(BYTE(~length));
        out.push_back(BYTE(~length >> 8));
        out.insert(out.end(), raw.begin() + offset, raw.begin() + offset + length);
        offset += length;
    } while (offset < raw.size());
    uint32_t a = 1, b = 0;
    for (BYTE byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    PutBig32(out, (b << 16) | a);
    return out;
}

}  // namespace

HWND WaitForTopWindow(const wchar_t *className, const wchar_t *caption, DWORD timeoutMs) {
    TopSearch search = {className, caption, nullptr};
    WaitFor([&] {
        EnumWindows(MatchTop, reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr;
    }, timeoutMs);
    return search.found;
}

std::wstring ClassOf(HWND window) {
    wchar_t name[256] = L"";
    GetClassNameW(window, name, 256);
    return name;
}

std::wstring TextOf(HWND window) {
    int length = GetWindowTextLengthW(window);
    std::wstring text(length + 1, L'\0');
    text.resize(GetWindowTextW(window, text.data(), length + 1));
    return text;
}

std::vector<HWND> Children(HWND window) {
    std::vector<HWND> all, direct;
    EnumChildWindows(window, CollectChild, reinterpret_cast<LPARAM>(&all));
    for (HWND child : all)
        if (GetParent(child) == window) direct.push_back(child);
    return direct;
}

RECT ClientRectIn(HWND child) {
    RECT rect;
    GetWindowRect(child, &rect);
    MapWindowPoints(HWND_DESKTOP, GetParent(child), reinterpret_cast<POINT *>(&rect), 2);
    return rect;
}

bool WritePng(const std::string &path, int width, int height, const std::vector<BYTE> &rgb) {
    std::vector<BYTE> raw;
    raw.reserve(size_t(height) * (width * 3 + 1));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // filter type None
        raw.insert(raw.end(), rgb.begin() + size_t(y) * width * 3,
                   rgb.begin() + size_t(y + 1) * width * 3);
    }
    std::vector<BYTE> file = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<BYTE> header;
    PutBig32(header, uint32_t(width));
    PutBig32(header, uint32_t(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, no interlace
    PutChunk(file, "IHDR", header);
    PutChunk(file, "IDAT", StoredZlib(raw));
    PutChunk(file, "IEND", {});
    FILE *out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    bool ok = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    return std::fclose(out) == 0 && ok;
}

std::string SaveScreenshot(HWND window, const std::string &name) {
    if (!IsWindow(window)) return "";
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
    WaitFor([] { return false; }, 600);  // let other threads' windows paint as well
    RECT rect;
    GetWindowRect(window, &rect);
    int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return "";
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void *bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool captured = false;
    if (bitmap) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        captured = BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
        SelectObject(memory, old);
    }
    std::vector<BYTE> rgb;
    if (captured) {
        GdiFlush();
        const BYTE *pixel = static_cast<const BYTE *>(bits);
        rgb.reserve(size_t(width) * height * 3);
        for (int i = 0; i < width * height; ++i, pixel += 4) rgb.insert(rgb.end(), {pixel[2], pixel[1], pixel[0]});
    }
    if (bitmap) DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    if (!captured) return "";
    std::string folder = std::string(QV_BINARY_DIR) + "/screenshots";
    CreateDirectoryA(folder.c_str(), nullptr);
    std::string path = folder + "/" + name + ".png";
    return WritePng(path, width, height, rgb) ? path : "";
}

void PressKeys(std::initializer_list<WORD> keys) {
    std::vector<INPUT> inputs;
    for (WORD key : keys) {
        INPUT down = {};
        down.type = INPUT_KEYBOARD;
        down.ki.wVk = key;
        inputs.push_back(down);
    }
    for (auto key = keys.end(); key != keys.begin();) {
        INPUT up = {};
        up.type = INPUT_KEYBOARD;
        up.ki.wVk = *--key;
        up.ki.dwFlags = KEYEVENTF_KEYUP;
        inputs.push_back(up);
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

void ClickButton(HWND dialog, int id) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

Worker::Worker(std::function<void()> work) : work(std::move(work)) {
    thread = CreateThread(nullptr, 0, Main, this, 0, &threadId);
}

Worker::~Worker() {
    if (thread) {
        WaitForSingleObject(thread, 10000);
        CloseHandle(thread);
    }
}

bool Worker::Join(DWORD timeoutMs) {
    return thread && WaitForSingleObject(thread, timeoutMs) == WAIT_OBJECT_0;
}

DWORD WINAPI Worker::Main(void *self) {
    static_cast<Worker *>(self)->work();
    return 0;
}

}  // namespace gui
