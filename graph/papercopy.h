#pragma once

#include <QString>

#include <functional>

class QImage;
class QWidget;

namespace vantile {

class Paper;

/// Gives window the platform's copy key (Ctrl+C): while the window is active, it puts the
/// paper's picture on the clipboard. A text box with the focus keeps the key for its text.
void InstallPaperCopy(QWidget* window, Paper* paper);

/// Puts what the paper shows inside its frame on the clipboard as an image. Where there is
/// no clipboard or no picture, it changes nothing and returns false.
bool CopyPaperPicture(const Paper& paper);

/// Replaces where CopyPaperPicture puts the picture: by default the application's clipboard.
/// In the browser the page puts it on the browser's clipboard, or offers it as a file. An
/// empty function restores the default.
void SetPictureCopier(std::function<void(const QImage& picture)> copier);

/// The sentence of the paper's accessible description that names the key.
QString PaperCopyHint();

} // namespace vantile
