// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/reading/textcolumn.h"

#include <QAbstractTextDocumentLayout>
#include <QTextDocument>

#include <cmath>

int TextColumn::sideMargin(int viewportWidth, double documentMargin, int paragraphMargin,
                           const QString &bodyStyle, QPaintDevice *device)
{
    if (m_characters <= 0)
        return 0;
    if (bodyStyle != m_measuredStyle) {
        m_characterWidth = characterWidth(bodyStyle, device);
        m_measuredStyle = bodyStyle;
    }
    // Half a character to spare, so that rounding never leaves the last one of a full line out,
    // and never room for one more.
    const double column = m_characterWidth * (m_characters + 0.5);
    const double room = viewportWidth - 2 * documentMargin - 2 * paragraphMargin;
    if (room <= column)
        return 0;
    return int(std::floor((room - column) / 2));
}

double TextColumn::characterWidth(const QString &bodyStyle, QPaintDevice *device)
{
    // Measured on a run of them laid out as the page is, rather than taken from the font's
    // metrics: letter spacing and the face the layout falls back to for Chinese are then those
    // of the page.
    constexpr int Count = 20;
    QTextDocument measure;
    measure.documentLayout()->setPaintDevice(device);
    measure.setDocumentMargin(0);
    measure.setHtml(QLatin1String("<html><head><style>body{") + bodyStyle +
                    QLatin1String("}p{margin:0px;}</style></head><body><p>") +
                    QString(Count, QChar(0x6C49)) + QLatin1String("</p></body></html>"));
    return measure.idealWidth() / Count;
}
