// A helper of the Windows scenario: another program that reads the clipboard, as one does
// when the user pastes a picture into it.
//   vantile_clipdib OUT.bmp
// Writes the clipboard's device-independent bitmap (CF_DIB) as a .bmp file: the clipboard's
// bytes behind the file header that a .bmp file has and the clipboard has not. Exit status 1
// when the clipboard holds no bitmap, 2 when it cannot be opened or the file not written.

#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Where the pixels start within a packed DIB: after its header, the three colour masks a
// BI_BITFIELDS bitmap with the 40-byte header has, and the colour table.
SIZE_T PixelOffset(const BITMAPINFOHEADER& header)
{
    SIZE_T offset = header.biSize;
    if (header.biSize == sizeof(BITMAPINFOHEADER) && header.biCompression == BI_BITFIELDS)
        offset += 3 * sizeof(DWORD);
    DWORD colours = header.biClrUsed;
    if (colours == 0 && header.biBitCount <= 8)
        colours = DWORD(1) << header.biBitCount;
    return offset + colours * sizeof(RGBQUAD);
}

// The Windows program that put the data there renders it on request; it may hold the
// clipboard open for a moment meanwhile.
bool Open()
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (OpenClipboard(nullptr))
            return true;
        Sleep(100);
    }
    return false;
}

} // namespace

int main()
{
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!args || count != 2)
        return 2;
    if (!Open())
        return 2;
    std::vector<unsigned char> dib;
    if (IsClipboardFormatAvailable(CF_DIB)) {
        if (const HANDLE data = GetClipboardData(CF_DIB)) {
            const SIZE_T size = GlobalSize(data);
            if (const void* bytes = GlobalLock(data)) {
                if (size >= sizeof(BITMAPINFOHEADER)) {
                    const auto* first = static_cast<const unsigned char*>(bytes);
                    dib.assign(first, first + size);
                }
                GlobalUnlock(data);
            }
        }
    }
    CloseClipboard();
    if (dib.empty())
        return 1;

    BITMAPINFOHEADER header;
    std::memcpy(&header, dib.data(), sizeof header);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4d42; // "BM"
    file.bfSize = DWORD(sizeof file + dib.size());
    file.bfOffBits = DWORD(sizeof file + PixelOffset(header));
    FILE* out = _wfopen(args[1], L"wb");
    if (!out)
        return 2;
    const bool written = std::fwrite(&file, sizeof file, 1, out) == 1 &&
                         std::fwrite(dib.data(), dib.size(), 1, out) == 1;
    return std::fclose(out) == 0 && written ? 0 : 2;
}
