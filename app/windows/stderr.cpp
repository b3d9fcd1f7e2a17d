/*
 * Keeps a stderr that already leads somewhere; otherwise attaches to the parent process's console,
 * if there is one, and reopens stderr there unbuffered.
 */
#include "stderr.h"

#include <windows.h>

#include <cstdio>

namespace vantile {

void ConnectStderr()
{
    const HANDLE current = GetStdHandle(STD_ERROR_HANDLE);
    if (current != nullptr && current != INVALID_HANDLE_VALUE && GetFileType(current) != FILE_TYPE_UNKNOWN)
        return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    FILE* stream = nullptr;
    if (freopen_s(&stream, "CONOUT$", "w", stderr) == 0)
        std::setvbuf(stderr, nullptr, _IONBF, 0);
}

} // namespace vantile
