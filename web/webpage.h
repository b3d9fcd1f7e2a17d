#pragma once

class QApplication;
class QImage;

namespace vantile::web {

/// The program's folder, which the page has filled from the browser's storage before the
/// program starts (web/site/storage.js). The font and Qt's texts are in PageFilesDir
/// (app/startup.h).
inline constexpr char FolderPath[] = "/vantile";

/// Before the application exists: the folder as the current folder, and the page's input
/// context for the text boxes.
void PrepareProcess();

/// Once the application exists: the windows on the page as a desktop has them (a place for
/// new windows, a bar for minimised ones, the end of the program told to the page).
void InstallPage(QApplication& app);

/// Puts the picture on the browser's clipboard as PNG where the browser lets the page write
/// pictures there; otherwise the page offers it as a PNG file beside the list of files.
void CopyPicture(const QImage& picture);

} // namespace vantile::web
