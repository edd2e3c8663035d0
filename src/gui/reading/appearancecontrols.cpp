// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/reading/appearancecontrols.h"

#include <QAction>
#include <QWidget>

#include <cmath>

#include "core/settings/readerconfig.h"
#include "gui/dialogs/modalseam.h"
#include "gui/reading/textcontent.h"

// Keeps the page view and the stored reading settings in step. applyStored() copies the settings
// to the view; the other methods take one choice, from a dialog, the dark mode action or a spacing
// value, show it in the view and then store it. The look itself is not kept here: the dialogs
// start from what the view has. The constructor only keeps its pointers, so the stored look
// appears only once applyStored() is called.
AppearanceControls::AppearanceControls(QWidget *window, TextContent *view, QAction *darkMode)
    : QObject(window), m_window(window), m_view(view), m_darkMode(darkMode)
{
}

void AppearanceControls::applyStored()
{
    using namespace ConfigKeys;
    ReaderConfig *config = ReaderConfig::Instance();
    m_view->setFontFamily(config->value(ReadingGroup, FontFamily, DefaultFontFamily).toString());
    m_view->setFontPointSize(config->value(ReadingGroup, FontSize, DefaultFontSize).toDouble());
    m_view->setTextColor(config->textColor());
    m_view->setBackgroundColor(config->backgroundColor());
    m_view->setLineSpacing(config->lineSpace());
    m_view->setCharSpacing(
        config->value(ReadingGroup, CharacterSpace, DefaultCharacterSpace).toDouble());
    m_view->setParagraphSpaceing(
        config->value(ReadingGroup, ParagraphSpace, DefaultParagraphSpace).toInt());
    m_view->setRemoveEmptyLine(
        config->value(ReadingGroup, RemoveEmptyLine, DefaultRemoveEmptyLine).toBool());
    m_view->setDarkMode(config->darkMode());
}

void AppearanceControls::selectFont()
{
    bool ok = false;
    // Only ok tells a choice from a cancelled dialog: a QFont has no invalid state to test, unlike
    // the QColor in _selectColor().
    const QFont font = ModalSeam::font(&ok, m_view->font(), m_window);
    if (!ok)
        return;
    // The page shows the whole font at once; only its family and size outlive the session.
    m_view->setFont(font);
    ReaderConfig *config = ReaderConfig::Instance();
    config->setValue(ConfigKeys::ReadingGroup, ConfigKeys::FontFamily, font.family());
    config->setValue(ConfigKeys::ReadingGroup, ConfigKeys::FontSize, font.pointSizeF());
}

void AppearanceControls::selectTextColor()
{
    // The getter, the setter and the store must name the same colour; a mixed set would still
    // compile.
    _selectColor(&TextContent::textColor, &TextContent::setTextColor, &ReaderConfig::setTextColor);
}

void AppearanceControls::selectBackgroundColor()
{
    _selectColor(&TextContent::backgroundColor, &TextContent::setBackgroundColor,
                 &ReaderConfig::setBackgroundColor);
}

// The colour dialog offers the view's colour; a chosen one is shown and stored.
void AppearanceControls::_selectColor(QColor (TextContent::*shown)() const,
                                      void (TextContent::*show)(const QColor &),
                                      void (ReaderConfig::*store)(const QColor &) const)
{
    // An invalid colour stands for no choice, and then neither the view nor the settings change.
    const QColor color = ModalSeam::color((m_view->*shown)(), m_window);
    if (!color.isValid())
        return;
    (m_view->*show)(color);
    (ReaderConfig::Instance()->*store)(color);
}

void AppearanceControls::darkModeToggled()
{
    // The new state is read from the action, not passed in, so this must run after the check mark
    // has changed.
    m_view->setDarkMode(m_darkMode->isChecked());
    ReaderConfig::Instance()->setValue(ConfigKeys::ReadingGroup, ConfigKeys::DarkMode,
                                       m_darkMode->isChecked());
}

void AppearanceControls::setLineSpacing(double value)
{
    // The box steps by adding 0.05 in binary, which drifts (1.1 + 0.05 is 1.1500000000000001);
    // the spacing is the two-decimal value the box shows.
    const double spacing = std::round(value * 100.0) / 100.0;
    // For 1.1500000000000001 the rounding goes through 115 to 1.15, and the view and the settings
    // both get that value.
    m_view->setLineSpacing(spacing);
    ReaderConfig::Instance()->setValue(ConfigKeys::ReadingGroup, ConfigKeys::LineSpace, spacing);
}
