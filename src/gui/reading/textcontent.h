// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QTextEdit>
#include <QThreadPool>

#include "core/script/chineseconverter.h"
#include "core/settings/readerconfig.h"

#include <memory>

class QMenu;

// The page view: keeps the page text and its own style values and renders them as one
// generated HTML document on every change. It never keeps the keyboard focus.
class TextContent : public QTextEdit
{
    Q_OBJECT
public:
    explicit TextContent(QWidget *parent = nullptr);
    ~TextContent() override;

    // The document the last refresh() handed to the editor.
    QString generatedHtml() const { return m_html; }

    bool eventFilter(QObject *watched, QEvent *event) override;

    // The script the page is shown in; the page text stays as written (text()), the view shows
    // it converted (shownText()).
    void setChineseScript(TextScript::Script script);
    TextScript::Script chineseScript() const { return m_script; }
    QString shownText() const { return m_shown; }
    // Starts converting `text` to the script shown on another thread: the page that will most
    // likely be shown next, so that showing it does not wait for the conversion. Only the last
    // text prepared is wanted: one prepared before it is dropped, or given up where it stands.
    void prepareText(const QString &text);
    // The one thread pages are converted on ahead of being shown.
    QThreadPool *aheadThread() { return &m_ahead; }

    // Places in the page are character offsets in the page text as written. The view lays the
    // page out first where it must.
    // The start of the line at the top of the view.
    int firstVisibleOffset();
    // Scrolls the line holding `offset` to the top of the view (as far as the page allows).
    void scrollToOffset(int offset);
    // Selects the match that begins at `offset` and is `length` characters long as written.
    // In another script the match is looked for on its line as any of `shownForms` (the forms
    // it may take there), nearest to where it stood; failing that the same place is selected.
    void selectMatch(int offset, int length, const QStringList &shownForms);

signals:
    // Around every change of the page text (not of the page's look).
    void pageTextAboutToChange();
    void pageTextChanged();

public slots:
    void refresh();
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
    struct PreparedText;
    QString _shownFor(const QString &text);
    void _dropPrepared();
    int _writtenToShown(int offset) const;
    int _shownToWritten(int offset) const;
    int _documentPosition(int shownOffset) const;
    int _shownOffset(int documentPosition) const;

    QMenu *m_menu = nullptr;
    QFont m_font;
    QColor m_textColor;
    QColor m_backgroundColor;
    QString m_backgroundImage;
    double m_lineSpacing = ConfigKeys::DefaultLineSpace;
    int m_paragraphSpacing = 0;
    double m_charSpacing = 2.0;
    bool m_removeEmptyLine = false;
    bool m_darkMode = false;
    QString m_text;
    QString m_html;
    TextScript::Script m_script = TextScript::AsWritten;
    QString m_shown; // the page text in the script shown; shares m_text when as written
    std::shared_ptr<PreparedText> m_prepared;
    // The page shown before this one, and how it was shown (turning back to it converts nothing).
    QString m_previousText;
    QString m_previousShown;
    QThreadPool m_ahead;
};
