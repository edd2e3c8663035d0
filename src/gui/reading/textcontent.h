// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QTextEdit>
#include <QThreadPool>

#include "core/cleaning/cleanedtext.h"
#include "core/cleaning/typesetting.h"
#include "core/script/chineseconverter.h"
#include "core/settings/readerconfig.h"
#include "gui/reading/pagedocument.h"
#include "gui/reading/pagetext.h"
#include "gui/reading/textcolumn.h"

#include <memory>

class QMenu;
class TextCleaner;

// The page view: keeps the page text and its own style values and renders them as one
// generated HTML document on every change. The page is shown cleaned by the book's cleaning
// rules, in the script chosen, set as the typesetting options say, in a text column; places in
// the page stay offsets in the text as written. It never keeps the keyboard focus.
class TextContent : public QTextEdit
{
    Q_OBJECT
public:
    explicit TextContent(QWidget *parent = nullptr);
    ~TextContent() override;

    // The document the last refresh() handed to the editor (of the whole page).
    QString generatedHtml() const;

    bool eventFilter(QObject *watched, QEvent *event) override;

    // The script the page is shown in; the page text stays as written (text()), the view shows
    // it converted (shownText()).
    void setChineseScript(TextScript::Script script);
    TextScript::Script chineseScript() const { return m_script; }
    // The page text as shown: cleaned, in the script shown, line for line (before typesetting).
    QString shownText() const;

    // The cleaning rules of the open book (TextCleaner built from CleaningRuleStore's rules and
    // the book's name); none, or one without rules for page text, shows the page as written.
    // Applies to the page shown at once, keeping the place in it.
    void setCleaner(std::shared_ptr<const TextCleaner> cleaner);
    std::shared_ptr<const TextCleaner> cleaner() const { return m_cleaner; }
    // The rules stopped on the page shown (each also reported by cleaningRuleStopped()).
    QVector<CleanedText::StoppedRule> stoppedRules() const;

    // How lines become paragraphs (Typesetting::optionsFromSettings() reads them from the
    // settings). Applies at once, keeping the place in the page. setRemoveEmptyLine() is the
    // older switch for the blank lines of these options: true removes them, false keeps them.
    void setTypesetting(const Typesetting::Options &options);
    Typesetting::Options typesetting() const { return m_typesetting; }

    // The widest the text column may be, in full-width characters at the page's font, centred
    // with margins in the page's background; 0 (off) fills the view. A value neither 0 nor from
    // TypesettingKeys::MinimumColumnWidth to MaximumColumnWidth is ignored.
    void setColumnWidth(int characters);
    int columnWidth() const { return m_column.characters(); }
    // The margin at each side of the column now, in pixels (0 when it fills the view).
    int columnMargin() const { return m_columnMargin; }

    // Starts cleaning and converting `text` to the script shown on another thread: the page that
    // will most likely be shown next, so that showing it does not wait. Only the last text
    // prepared is wanted: one prepared before it is dropped, or given up where it stands.
    void prepareText(const QString &text);
    // The one thread pages are prepared on ahead of being shown.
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
    // The text selected in the view as a place in the page as written: from `*offset`,
    // `*length` characters (what a rule put there stands for what it replaced). False, and
    // nothing changed, when nothing is selected.
    bool selectedRange(int *offset, int *length) const;

    // A long page is shown its beginning first, set and painted at once, and whole once the rest
    // is cleaned and converted on another thread (see pageRelaidOut()). Shows the whole page now,
    // for what needs all of it in the view (finding text in it, paging down to its end).
    void showWholePage();
    // Whether only the beginning of the page is in the view yet.
    bool isShowingBeginning() const { return !m_wholeWritten.isNull(); }

    // Whether the view is laying the page out anew for its look (see pageRelaidOut()).
    bool isRelaying() const { return m_relaying; }

signals:
    // Around every change of the page text (not of the page's look).
    void pageTextAboutToChange();
    void pageTextChanged();
    // A cleaning rule was stopped on the page shown (it ran past its time, or would have emptied
    // the page): the page is shown as if it were off. `message` says so, translated, for the
    // status bar. Once per rule each time a page is shown or the rules change.
    void cleaningRuleStopped(const QString &name, const QString &message);
    // "Make this line a chapter heading" (true) or "This is not a heading" (false) was chosen
    // for the line that holds `offset` (in the page as written) in the page's context menu.
    void headingCorrectionAsked(int offset, bool makeHeading);
    // The page was laid out anew for its look (column, typesetting, cleaning rules), or a long
    // page shown whole after its beginning; the view kept the line at the top as well as it
    // could. What scrolled meanwhile was the view's doing.
    void pageRelaidOut();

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

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private slots:
    void _customContextMenuRequested(const QPoint &pos);
    void _web_search();
    void _translate();

private:
    struct PreparedText;
    PageText _pageFor(const QString &text);
    void _dropPrepared();
    void _forgetPages();
    void _show(const PageText &page);
    void _relayKeepingPlace(const PageText &page);
    void _showBeginning(const QString &text, int end);
    void _dropRest();
    void _restMade(const std::shared_ptr<PreparedText> &rest);
    void _showWholeWhenPainted();
    void _reportStopped();
    void _updateColumn();
    QString _bodyDeclarations() const;

    QMenu *m_menu = nullptr;
    // Where the pointer was when the context menu opened, in the page as written.
    int m_menuOffset = -1;
    QFont m_font;
    QColor m_textColor;
    QColor m_backgroundColor;
    QString m_backgroundImage;
    double m_lineSpacing = ConfigKeys::DefaultLineSpace;
    int m_paragraphSpacing = 0;
    double m_charSpacing = 2.0;
    bool m_darkMode = false;
    QString m_html;
    TextScript::Script m_script = TextScript::AsWritten;
    std::shared_ptr<const TextCleaner> m_cleaner;
    Typesetting::Options m_typesetting;
    TextColumn m_column;
    int m_columnMargin = 0;
    bool m_columnCheckPending = false;
    bool m_relaying = false;
    int m_placeBeforeResize = -1;
    PageText m_page;
    PageDocument m_document;
    std::shared_ptr<PreparedText> m_prepared;
    // The page shown before this one, and how it was shown (turning back to it does nothing).
    PageText m_previous;
    QThreadPool m_ahead;
    // While only the beginning of a long page is shown: the whole page as written, and the page
    // being made whole on a thread of its own (never queued behind pages prepared ahead).
    QString m_wholeWritten;
    std::shared_ptr<PreparedText> m_rest;
    bool m_beginningPainted = false;
    bool m_wholePending = false;
    QThreadPool m_restThread;
};
