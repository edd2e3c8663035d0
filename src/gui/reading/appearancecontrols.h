// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QAction;
class QColor;
class QWidget;
class ReaderConfig;
class TextContent;

// The look of the page: the stored font, colours, spacing and dark mode given to the view at
// start, and the tool bar's controls that change and store them.
class AppearanceControls : public QObject
{
    Q_OBJECT
public:
    // `window` is the parent of the font and colour dialogs; `darkMode` is the checkable command.
    AppearanceControls(QWidget *window, TextContent *view, QAction *darkMode);

    // The view takes what the settings hold.
    void applyStored();

    void selectFont();
    void selectTextColor();
    void selectBackgroundColor();
    // The dark mode command toggled.
    void darkModeToggled();
    // The line space box changed.
    void setLineSpacing(double value);

private:
    void _selectColor(QColor (TextContent::*shown)() const,
                      void (TextContent::*show)(const QColor &),
                      void (ReaderConfig::*store)(const QColor &) const);

    QWidget *m_window;
    TextContent *m_view;
    QAction *m_darkMode;
};
