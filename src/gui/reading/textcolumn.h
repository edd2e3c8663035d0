// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QPaintDevice;

// The text column of the page view: at most so many full-width characters wide at the page's
// font, centred in the view. Gives the margin that, added at both sides of every paragraph,
// leaves that column; the view fills the margins with the page's own background.
class TextColumn
{
public:
    // The widest the column may be, in full-width characters; 0 (off) fills the view.
    void setCharacters(int characters) { m_characters = characters; }
    int characters() const { return m_characters; }

    // The margin at each side, in pixels, beyond the paragraphs' own `paragraphMargin`, for a
    // view `viewportWidth` wide whose document keeps `documentMargin` at its edges, when the
    // page's text is styled by the style sheet declarations `bodyStyle` (font, size, letter
    // spacing). 0 when the column is off or the view is narrower than the column.
    int sideMargin(int viewportWidth, double documentMargin, int paragraphMargin,
                   const QString &bodyStyle, QPaintDevice *device);

    // The width of one full-width character of text styled by `bodyStyle`, letter spacing
    // included, as the page's text layout sets it on `device` (the view's viewport: the layout
    // rounds the advances for the device it draws on).
    static double characterWidth(const QString &bodyStyle, QPaintDevice *device);

private:
    int m_characters = 0;
    // The last style measured, and its character width: measured once per font.
    QString m_measuredStyle;
    double m_characterWidth = 0;
};
