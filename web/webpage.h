#pragma once

class QApplication;
class QImage;

namespace vantile::web {

/// Where the page has put what the program needs before it starts.
inline constexpr char FolderPath[] = "/vantile";            ///< the folder, over IndexedDB
inline constexpr char FontFile[] = "/vantile-page/ipagp.ttf"; ///< the Japanese font
inline constexpr char QtTextsDir[] = "/vantile-page";         ///< Qt's Japanese texts

/// Before the application exists: the folder as the current folder, and the page's input
/// context for the text boxes.
void PrepareProcess();

/// Once the application exists: the Japanese font, and the windows on the page as a
/// desktop has them (a place for new windows, a bar for minimised ones, the end of the
/// program told to the page). Returns false when the font is missing.
bool InstallPage(QApplication& app);

/// Puts the picture on the browser's clipboard as PNG where the browser lets the page write
/// pictures there; otherwise the page offers it as a PNG file beside the list of files.
void CopyPicture(const QImage& picture);

} // namespace vantile::web
