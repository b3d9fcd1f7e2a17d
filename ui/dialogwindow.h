#pragma once

#include <QWidget>

namespace vantile {

/// A top-level window that assistive technology should present as a dialog, without
/// QDialog's default and cancel keys: Enter and Escape reach only the window's own
/// handlers. Modeless and without owner unless a parent is given. The role comes from
/// the accessible factory, installed at start-up.
class DialogWindow : public QWidget {
    Q_OBJECT
public:
    explicit DialogWindow(QWidget* parent = nullptr);
};

} // namespace vantile
