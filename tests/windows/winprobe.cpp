// A helper of the Windows window tests: another program that looks at the program's windows
// as Windows sees them, or asks one to close, as a task manager or a script does.
//   vantile_winprobe style WINDOW   prints the window's style bits, in hexadecimal
//   vantile_winprobe close WINDOW   posts it the close message (WM_CLOSE)
// WINDOW is main, table or units. Exit status 2 when there is no such window shown.

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>

namespace {

const wchar_t* TitleOf(const wchar_t* window)
{
    if (std::wcscmp(window, L"main") == 0)
        return L"Vantile -グラフ用紙";
    if (std::wcscmp(window, L"table") == 0)
        return L"点の座標データ";
    if (std::wcscmp(window, L"units") == 0)
        return L"各種設定";
    return nullptr;
}

} // namespace

int main()
{
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!args || count != 3)
        return 2;
    const wchar_t* title = TitleOf(args[2]);
    const HWND window = title ? FindWindowW(nullptr, title) : nullptr;
    if (!window || !IsWindowVisible(window))
        return 2;
    if (std::wcscmp(args[1], L"style") == 0) {
        std::printf("%08lx\n", static_cast<unsigned long>(GetWindowLongW(window, GWL_STYLE)));
        std::fflush(stdout);
        return 0;
    }
    if (std::wcscmp(args[1], L"close") == 0)
        return PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 2;
    return 2;
}
