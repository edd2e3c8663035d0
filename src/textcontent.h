// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QTextEdit>

#include "readerconfig.h"

// Turns stored text and style values into the page on screen. A setter that accepts its value
// stores it and calls refresh(), which writes the style sheet and paragraphs afresh and passes
// them to QTextEdit::setHtml(), so even a small change costs a pass over the whole page. The
// private slots open the context menu and send the selected text to a web search or translation.
class QMenu;

// The page view: keeps the page text and its own style values and renders them as one
// generated HTML document on every change. It never keeps the keyboard focus.
class TextContent : public QTextEdit
{
    Q_OBJECT
public:
    explicit TextContent(QWidget *parent = nullptr);

    // The document the last refresh() handed to the editor.
    QString generatedHtml() const { return m_html; }

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void refresh();
    // Hides QWidget::setFont(), which is not virtual: a call through a QWidget pointer changes
    // neither m_font nor the generated page.
    void setFont(const QFont &f);
    QFont font() const;
    void setFontFamily(const QString &fontFamily);
    QString fontFamily() const;
    void setFontItalic(bool italic);
    bool fontItalic() const;
    void setFontPointSize(double s);
    double fontPointSize() const;
    void setFontUnderline(bool underline);
    bool fontUnderline() const;
    void setFontWeight(int w);
    int fontWeight() const;
    void setPlainText(const QString &text);
    QString plainText() const;
    void setText(const QString &text);
    QString text() const;
    void setTextColor(const QColor &c);
    QColor textColor() const;
    void setBackgroundColor(const QColor &c);
    QColor backgroundColor() const;
    void setBackgroundImage(const QString &file_path);
    QString backgroundImage() const;
    void setLineSpacing(double spacing);
    double lineSpacing() const;
    void setCharSpacing(double spacing);
    double charSpacing() const;
    void setParagraphSpaceing(int spacing);
    int paragraphSpaceing() const;
    void setRemoveEmptyLine(bool remove);
    bool removeEmptyLine() const;
    void setDarkMode(bool dark);
    bool darkMode() const;

private slots:
    void _customContextMenuRequested(const QPoint &pos);
    void _web_search();
    void _translate();

private:
    QMenu *m_menu = nullptr;
    QFont m_font;
    // Starts invalid, with all components 0, so text is drawn as rgb(0,0,0) until a colour is set.
    QColor m_textColor;
    QColor m_backgroundColor;
    QString m_backgroundImage;
    double m_lineSpacing = ConfigKeys::DefaultLineSpace;
    int m_paragraphSpacing = 0;
    double m_charSpacing = 2.0;
    // Applied only while rendering; m_text keeps its blank lines, so switching this off brings
    // them back.
    bool m_removeEmptyLine = false;
    bool m_darkMode = false;
    QString m_text;
    QString m_html;
};
