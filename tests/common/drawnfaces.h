// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QRawFont>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

// What a text is drawn in: the faces its glyphs come from once it is laid out ("DejaVu Sans
// Bold Oblique", "DejaVu Sans ExtraLight"), whatever the document asked for. Without a family
// that has the faces asked for, two different requests can be drawn in the same face.
namespace DrawnFaces
{

inline void addFaces(QStringList &faces, const QTextLayout &layout)
{
    for (int i = 0; i < layout.lineCount(); ++i) {
        for (const QGlyphRun &run : layout.lineAt(i).glyphRuns()) {
            const QRawFont font = run.rawFont();
            const QString face = font.familyName() + QLatin1Char(' ') + font.styleName();
            if (!faces.contains(face))
                faces.append(face);
        }
    }
}

// The faces of a document's text, each once, sorted.
inline QStringList ofDocument(QTextDocument *document)
{
    document->documentLayout()->documentSize(); // lays the whole document out
    QStringList faces;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (const QTextLayout *layout = block.layout())
            addFaces(faces, *layout);
    }
    faces.sort();
    return faces;
}

// The faces of `text` set in `font` alone, each once, sorted.
inline QStringList ofText(const QString &text, const QFont &font)
{
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    line.replace(QChar::ParagraphSeparator, QLatin1Char(' '));
    QTextLayout layout(line, font);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
        line.setLineWidth(100000);
    layout.endLayout();
    QStringList faces;
    addFaces(faces, layout);
    faces.sort();
    return faces;
}

// The fonts the document's text fragments ask for, in order.
inline QList<QFont> fragmentFonts(const QTextDocument *document)
{
    QList<QFont> fonts;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().isValid())
                fonts.append(it.fragment().charFormat().font());
        }
    }
    return fonts;
}

} // namespace DrawnFaces
