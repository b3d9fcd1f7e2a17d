// A helper of the Windows file tests: another program that holds a file open, as a
// spreadsheet holds the file it shows, until it is ended.
//   vantile_holdopen FILE SHARING EVENT
// SHARING is what it lets others do meanwhile: none, read, read-write or all (read, write
// and delete). Once the file is open it sets the named event, then waits to be ended. Exit
// status 2 when the file or the event cannot be opened.

#include <windows.h>
#include <shellapi.h>

#include <cwchar>

int main()
{
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!args || count != 4)
        return 2;
    DWORD share = 0;
    if (std::wcscmp(args[2], L"read") == 0)
        share = FILE_SHARE_READ;
    else if (std::wcscmp(args[2], L"read-write") == 0)
        share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    else if (std::wcscmp(args[2], L"all") == 0)
        share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    else if (std::wcscmp(args[2], L"none") != 0)
        return 2;
    const HANDLE file = CreateFileW(args[1], GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 2;
    const HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, args[3]);
    if (!ready || !SetEvent(ready))
        return 2;
    Sleep(INFINITE);
    return 0;
}
