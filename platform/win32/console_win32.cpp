#include "platform/console.h"

// clang-format off
// The gateway before any other system header.
#include "platform/win32/windows_api.h"
#include <commdlg.h>
// clang-format on

#include <locale.h>

#include <csignal>
#include <cstdio>
#include <cwchar>
#include <string>

namespace vsb::os {

using win32::FromWide;
using win32::WideZ;

namespace {

constexpr int kTitleCapacity = 256;

HANDLE StdOut() {
    return ::GetStdHandle(STD_OUTPUT_HANDLE);
}
HANDLE StdIn() {
    return ::GetStdHandle(STD_INPUT_HANDLE);
}

// The system menu of the top-level window titled `title`, or null.
HMENU SystemMenuOf(WStringView title) {
    // An empty title would match any untitled window, never ours.
    if (title.empty()) return nullptr;
    const HWND window = ::FindWindowW(nullptr, WideZ(title).get());
    return window != nullptr ? ::GetSystemMenu(window, FALSE) : nullptr;
}

}  // namespace

std::optional<std::uint16_t> GetTextAttribute() {
    CONSOLE_SCREEN_BUFFER_INFO info = {};
    if (!::GetConsoleScreenBufferInfo(StdOut(), &info)) return std::nullopt;
    return info.wAttributes;
}

void SetTextAttribute(std::uint16_t attribute) {
    ::SetConsoleTextAttribute(StdOut(), attribute);
}

void WriteWide(WStringView text) {
    std::fwprintf(stdout, L"%ls", WideZ(text).get());
    // A program reading our output through a pipe would otherwise see nothing until exit: the
    // runtime buffers a pipe fully.
    std::fflush(stdout);
}

void WriteNarrow(std::string_view text) {
    std::printf("%s", std::string(text).c_str());
    std::fflush(stdout);
}

std::optional<WString> ReadInputLine() {
    // Text mode: the runtime drops the CR of CR LF and converts the locale's bytes to UTF-16.
    WString line;
    bool read_any = false;
    bool ended = false;
    wchar_t chunk[kLineCapacity];
    while (!ended && std::fgetws(chunk, static_cast<int>(kLineCapacity), stdin) != nullptr) {
        read_any = true;
        WString part = FromWide(chunk);
        ended = !part.empty() && part.back() == u'\n';
        if (ended) part.pop_back();
        line += part;
    }
    if (!read_any) return std::nullopt;
    // A CR that text mode let through, as when the CR and the LF arrive in different reads.
    if (ended && !line.empty() && line.back() == u'\r') line.pop_back();
    return line;
}

bool InputIsConsole() {
    DWORD mode = 0;
    return ::GetConsoleMode(StdIn(), &mode) != 0;
}

void WaitForKey() {
    const HANDLE input = StdIn();
    // Keys typed before the request are not an answer to it.
    ::FlushConsoleInputBuffer(input);
    for (;;) {
        INPUT_RECORD record = {};
        DWORD count = 0;
        if (!::ReadConsoleInputW(input, &record, 1, &count)) return;
        if (count == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) return;
    }
}

WString ReadConsoleTitle() {
    wchar_t title[kTitleCapacity] = {};
    const DWORD length = ::GetConsoleTitleW(title, kTitleCapacity);
    if (length == 0) return {};
    title[kTitleCapacity - 1] = L'\0';
    return FromWide(title);
}

void WriteConsoleTitle(WStringView title) {
    ::SetConsoleTitleW(WideZ(title).get());
}

void RemoveCloseCommand(WStringView window_title) {
    if (const HMENU menu = SystemMenuOf(window_title)) ::RemoveMenu(menu, SC_CLOSE, MF_BYCOMMAND);
}

void InsertCloseCommand(WStringView window_title) {
    if (const HMENU menu = SystemMenuOf(window_title)) {
        ::InsertMenuW(menu, 1024, 0, SC_CLOSE, nullptr);
    }
}

bool ConfirmOkCancel(WStringView text, WStringView caption) {
    return ::MessageBoxW(nullptr, WideZ(text).get(), WideZ(caption).get(),
                         MB_OKCANCEL | MB_ICONQUESTION | MB_SETFOREGROUND) == IDOK;
}

std::optional<WString> ChooseProgramFile() {
    wchar_t file[kPathCapacity] = {};
    OPENFILENAMEW dialog = {};
    // The record as Windows 2000 knew it: no trailing reserved fields, no places bar.
    dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
    dialog.hwndOwner = nullptr;
    dialog.lpstrFilter = L"Executable Files\0*.exe;*.com;*.bat;*.pif\0All Files(*.*)\0*.*\0\0";
    dialog.nFilterIndex = 0;
    dialog.lpstrFile = file;
    dialog.nMaxFile = static_cast<DWORD>(kPathCapacity);
    dialog.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_LONGNAMES;
    if (!::GetOpenFileNameW(&dialog)) return std::nullopt;
    file[kPathCapacity - 1] = L'\0';
    return FromWide(file);
}

void SelectRuntimeLocale() {
    ::_wsetlocale(LC_ALL, L"chs");
}

void RegisterInterruptHandler(void (*handler)(int)) {
    std::signal(SIGINT, handler);
}

void EndProcess(int code) {
    ::ExitProcess(static_cast<UINT>(code));
}

}  // namespace vsb::os
