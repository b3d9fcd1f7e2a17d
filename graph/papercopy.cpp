#include "papercopy.h"

#include "ui/paper.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QKeySequence>
#include <QPointer>
#include <QShortcut>
#include <QWidget>

#include <utility>

namespace vantile {

namespace {

std::function<void(const QImage&)>& Copier()
{
    static std::function<void(const QImage&)> copier;
    return copier;
}

} // namespace

void InstallPaperCopy(QWidget* window, Paper* paper)
{
    // A window shortcut, not a menu item: the menus stay as designed. A focused line edit
    // claims the copy keys before any shortcut sees them, so the boxes copy their text.
    auto* copy = new QShortcut(QKeySequence::Copy, window);
    copy->setContext(Qt::WindowShortcut);
    // One picture per press: a held key would grab the paper again at every repeat.
    copy->setAutoRepeat(false);
    QObject::connect(copy, &QShortcut::activated, window, [target = QPointer<Paper>(paper)] {
        if (target)
            CopyPaperPicture(*target);
    });
}

bool CopyPaperPicture(const Paper& paper)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard && !Copier())
        return false;
    // The paper is opaque; some platforms grab with an alpha channel, which would reach
    // other programs as a transparent picture to lay over their own background.
    const QImage picture = paper.Picture().convertToFormat(QImage::Format_RGB32);
    if (picture.isNull())
        return false;
    if (Copier()) {
        Copier()(picture);
        return true;
    }
    // The platform offers it as PNG on X11 and Wayland and as a bitmap on Windows. Where it
    // cannot take it (Wayland without the keyboard focus), Qt drops it and nothing changes.
    clipboard->setImage(picture);
    return true;
}

void SetPictureCopier(std::function<void(const QImage&)> copier)
{
    Copier() = std::move(copier);
}

QString PaperCopyHint()
{
    return QStringLiteral("Ctrl+C で画像としてコピーできます。");
}

} // namespace vantile
