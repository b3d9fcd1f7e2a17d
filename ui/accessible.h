#pragma once

#include <QWidget>

namespace vantile {

/// Registers how the program's own controls present themselves to assistive technology:
/// the option buttons, the file list, the static line (a separator) and dialog windows. Safe to call
/// more than once; the controls that need it call it themselves.
void InstallAccessibleFactory();

/// A top-level window that assistive technology should present as a dialog, without
/// QDialog's default and cancel keys: Enter and Escape reach only the window's own
/// handlers. Modeless and without owner unless a parent is given.
class DialogWindow : public QWidget {
    Q_OBJECT
public:
    explicit DialogWindow(QWidget* parent = nullptr);
};

} // namespace vantile
