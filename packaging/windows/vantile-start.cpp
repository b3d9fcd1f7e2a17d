// The Start menu entry's target: starts vantile.exe in the user's Documents\Vantile folder,
// made if it is missing. The program reads and writes the point files of its current folder,
// and the folder it is installed in is not writable. Windows is asked for the Documents
// folder itself, because a shortcut can only name a fixed path, and Documents may have been
// moved (to OneDrive, or by folder redirection).
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <string>

namespace {

const wchar_t* const kTitle = L"Vantile -グラフ用紙";

/// The system's own text for a Win32 error, in the user's language.
std::wstring SystemMessage(DWORD error)
{
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = length ? std::wstring(text, length) : L"エラー " + std::to_wstring(error);
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r'))
        message.pop_back();
    return message;
}

int Fail(const std::wstring& message)
{
    MessageBoxW(nullptr, message.c_str(), kTitle, MB_OK | MB_ICONEXCLAMATION);
    return 1;
}

/// The folder this program is in, with no trailing backslash; empty on failure.
std::wstring OwnFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const auto slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show)
{
    PWSTR documents = nullptr;
    const HRESULT found = SHGetKnownFolderPath(FOLDERID_Documents, KF_FLAG_CREATE, nullptr, &documents);
    if (FAILED(found)) {
        CoTaskMemFree(documents);
        return Fail(L"ドキュメント フォルダーが見つかりません。\n" + SystemMessage(found));
    }
    const std::wstring folder = std::wstring(documents) + L"\\Vantile";
    CoTaskMemFree(documents);

    if (!CreateDirectoryW(folder.c_str(), nullptr)) {
        const DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS)
            return Fail(L"フォルダー " + folder + L" を作れません。\n" + SystemMessage(error));
    }
    // ERROR_ALREADY_EXISTS is also what a file of that name gives.
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return Fail(folder + L" はフォルダーではありません。同じ名前のファイルがあります。");

    const std::wstring own = OwnFolder();
    if (own.empty())
        return Fail(L"Vantile のフォルダーがわかりません。\n" + SystemMessage(GetLastError()));
    const std::wstring program = own + L"\\vantile.exe";
    // The program's own name as its command line, quoted as Windows expects.
    std::wstring commandLine = L"\"" + program + L"\"";

    // The shortcut's "run" setting (normal, minimised, maximised) reaches the program.
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(show);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.c_str(), &startup, &process))
        return Fail(program + L" を起動できません。\n" + SystemMessage(GetLastError()));
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}
