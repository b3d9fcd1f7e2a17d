// The Start menu entry's target: starts vantile.exe in the user's Documents\Vantile folder,
// made if it is missing. The program reads and writes the point files of its current folder,
// and the folder it is installed in is not writable. Windows is asked for the Documents
// folder itself, because a shortcut can only name a fixed path, and Documents may have been
// moved (to OneDrive, or by folder redirection).
//
// Given a file, as the .kq file type's open command gives it, it starts the program in that
// file's folder instead, where the file is in the list to load: Explorer does not promise
// to start a program there.
#include <windows.h>
#include <shellapi.h>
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

/// The folder of the file named on the command line, with its trailing backslash (as the
/// root of a drive or share needs); empty when there is no file. Sets `error` on failure.
std::wstring FileFolder(DWORD& error)
{
    error = ERROR_SUCCESS;
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!args) {
        error = GetLastError();
        return {};
    }
    const std::wstring file = count > 1 ? args[1] : L"";
    LocalFree(args);
    if (file.empty())
        return {};
    std::wstring full(MAX_PATH, L'\0');
    wchar_t* name = nullptr;
    for (;;) {
        const DWORD length = GetFullPathNameW(file.c_str(), static_cast<DWORD>(full.size()), full.data(), &name);
        if (length == 0) {
            error = GetLastError();
            return {};
        }
        if (length < full.size()) {
            full.resize(length);
            break;
        }
        full.resize(length);
    }
    // A path ending in a backslash names a folder itself.
    return name ? full.substr(0, static_cast<std::size_t>(name - full.data())) : full;
}

/// The user's Documents\Vantile, made if it is missing; empty after a message on failure.
std::wstring DocumentsFolder()
{
    PWSTR documents = nullptr;
    const HRESULT found = SHGetKnownFolderPath(FOLDERID_Documents, KF_FLAG_CREATE, nullptr, &documents);
    if (FAILED(found)) {
        CoTaskMemFree(documents);
        Fail(L"ドキュメント フォルダーが見つかりません。\n" + SystemMessage(found));
        return {};
    }
    const std::wstring folder = std::wstring(documents) + L"\\Vantile";
    CoTaskMemFree(documents);

    if (!CreateDirectoryW(folder.c_str(), nullptr)) {
        const DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS) {
            Fail(L"フォルダー " + folder + L" を作れません。\n" + SystemMessage(error));
            return {};
        }
    }
    // ERROR_ALREADY_EXISTS is also what a file of that name gives.
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        Fail(folder + L" はフォルダーではありません。同じ名前のファイルがあります。");
        return {};
    }
    return folder;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show)
{
    DWORD error = ERROR_SUCCESS;
    std::wstring folder = FileFolder(error);
    if (error != ERROR_SUCCESS)
        return Fail(L"開くファイルの名前がわかりません。\n" + SystemMessage(error));
    if (folder.empty()) {
        folder = DocumentsFolder();
        if (folder.empty())
            return 1;
    } else {
        const DWORD attributes = GetFileAttributesW(folder.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            const DWORD why = attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_DIRECTORY;
            return Fail(L"フォルダー " + folder + L" に入れません。\n" + SystemMessage(why));
        }
    }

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
