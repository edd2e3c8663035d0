// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/reading/textcontent.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QKeySequence>
#include <QMenu>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTimer>

#include "core/cleaning/textcleaner.h"
#include "core/settings/readerconfig.h"
#include "core/settings/typesettingkeys.h"
#include "core/web/webengines.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace
{

// The space at either side of every paragraph, in pixels, when the text fills the view.
constexpr int ParagraphSideMargin = 6;

// A page longer than this, in characters (about 300 KB of text), is shown its beginning first:
// converting it and building its document whole takes longer than a reader waits for a turn.
constexpr int LongPage = 96 * 1024;
// The beginning shown first runs to the end of the line this many characters in: more screens
// than a full-screen view at the smallest font shows.
constexpr int BeginningLength = 16 * 1024;

// Where the beginning of a long page ends: after the line feed that ends the line holding
// character `BeginningLength`, or there when that line runs on far.
int beginningEnd(const QString &text)
{
    const int feed = text.indexOf(QLatin1Char('\n'), BeginningLength);
    if (feed >= 0 && feed < 2 * BeginningLength)
        return feed + 1;
    int end = BeginningLength;
    if (text.at(end - 1).isHighSurrogate())
        --end; // never between the halves of a character
    return end;
}

// Style sheet numbers: at most six significant digits, no trailing zeros (12, 1.1, 10.5).
QString styleNumber(double value)
{
    return QString::number(value, 'g', 6);
}

// Qt's rich text reads a style sheet's weight as an eighth of it on the font's own scale of 0 to
// 99, rounded (400 is Normal, 600 is Bold, 700 already 88, beyond Black), and writes a font's
// weight as eight times it. So the number that gives back the font's own weight, and with it the
// face the reader chose, is eight times it, within the 100 to 900 that style sheets know (Thin
// and ExtraLight both read back as 13, nearest to ExtraLight).
int cssWeight(int weight)
{
    return qBound(100, weight * 8, 900);
}

QLatin1String cssStyle(QFont::Style style)
{
    switch (style) {
    case QFont::StyleItalic:
        return QLatin1String("italic");
    case QFont::StyleOblique:
        return QLatin1String("oblique");
    case QFont::StyleNormal:
        break;
    }
    return QLatin1String("normal");
}

QString rgb(const QColor &c)
{
    return QStringLiteral("rgb(%1,%2,%3);").arg(c.red()).arg(c.green()).arg(c.blue());
}

} // namespace

TextContent::TextContent(QWidget *parent) : QTextEdit(parent)
{
    const int *background = ConfigKeys::DefaultBackgroundColor;
    m_backgroundColor.setRgb(background[0], background[1], background[2], background[3]);

    setReadOnly(true);
    setMinimumWidth(300);
    setFontPointSize(ConfigKeys::DefaultFontSize);
    setFrameShape(QFrame::NoFrame);
    installEventFilter(this);
    // One thread: a page converted ahead never competes with another for a core.
    m_ahead.setMaxThreadCount(1);
    m_restThread.setMaxThreadCount(1);

    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            &TextContent::_customContextMenuRequested);

    m_menu = new QMenu(this);
    QAction *action = m_menu->addAction(tr("Copy"), this, &TextContent::copy, QKeySequence::Copy);
    action->setObjectName(QStringLiteral("copy"));
    addAction(action);
    // All of the page is selected, not only its beginning when that is all there is yet.
    action = m_menu->addAction(
        tr("Select All"), this,
        [this]() {
            showWholePage();
            selectAll();
        },
        QKeySequence::SelectAll);
    action->setObjectName(QStringLiteral("selectall"));
    addAction(action);
    m_menu->addSeparator();
    action = m_menu->addAction(tr("Web Search"), this, &TextContent::_web_search);
    action->setObjectName(QStringLiteral("websearch"));
    addAction(action);
    m_menu->addSeparator();
    action = m_menu->addAction(tr("Web Translate"), this, &TextContent::_translate);
    action->setObjectName(QStringLiteral("translate"));
    addAction(action);
    // The user's own corrections of the chapter headings, for the line under the pointer.
    m_menu->addSeparator();
    action = m_menu->addAction(tr("Make this line a chapter heading"), this,
                               [this]() { emit headingCorrectionAsked(m_menuOffset, true); });
    action->setObjectName(QStringLiteral("makeheading"));
    action = m_menu->addAction(tr("This is not a heading"), this,
                               [this]() { emit headingCorrectionAsked(m_menuOffset, false); });
    action->setObjectName(QStringLiteral("notheading"));
}

TextContent::~TextContent()
{
    _dropPrepared();
    _dropRest();
    m_ahead.waitForDone();
    m_restThread.waitForDone();
}

bool TextContent::eventFilter(QObject *watched, QEvent *event)
{
    // Key presses belong to the main window (scrolling, paging, shortcuts), so the view
    // passes any focus it receives on to its parent.
    if (watched == this && event->type() == QEvent::FocusIn) {
        if (QWidget *parent = parentWidget())
            parent->setFocus(Qt::OtherFocusReason);
        event->ignore();
        return true;
    }
    return QTextEdit::eventFilter(watched, event);
}

QString TextContent::_bodyDeclarations() const
{
    QString body;
    body.reserve(256);
    body += QLatin1String("white-space:pre-wrap;");
    body += QLatin1String("font-family:'") + m_font.family() + QLatin1String("';");
    body += QLatin1String("font-size:") + styleNumber(m_font.pointSizeF()) + QLatin1String("pt;");
    body += QLatin1String("font-weight:") + QString::number(cssWeight(m_font.weight())) +
            QLatin1Char(';');
    body += QLatin1String("font-style:") + cssStyle(m_font.style()) + QLatin1Char(';');
    body += QLatin1String("line-height:") + styleNumber(m_lineSpacing) + QLatin1Char(';');
    body += QLatin1String("letter-spacing:") + styleNumber(m_charSpacing) + QLatin1String("pt;");
    return body;
}

void TextContent::refresh()
{
    QString body = _bodyDeclarations();
    // The column's width depends on the font and spacing alone, not on the colours.
    m_columnMargin = m_column.sideMargin(viewport()->width(), document()->documentMargin(),
                                         ParagraphSideMargin, body, viewport());
    // The colours are the body's, and the body's background fills the whole view: the margins
    // around the column are the page's own, in dark mode too.
    if (m_darkMode) {
        body += QLatin1String("color:rgb(200,200,200);background-color:rgb(50,60,50);");
    } else {
        body += QLatin1String("color:") + rgb(m_textColor);
        body += QLatin1String("background-color:") + rgb(m_backgroundColor);
    }
    if (!m_backgroundImage.isEmpty())
        body += QLatin1String("background-image:url(") + m_backgroundImage + QLatin1String(");");

    const QString spacing = QString::number(m_paragraphSpacing);
    const QString side = QString::number(ParagraphSideMargin + m_columnMargin);
    const QString paragraph = QLatin1String("margin:") + spacing + QLatin1String("px ") + side +
                              QLatin1String("px ") + spacing + QLatin1String("px ") + side +
                              QLatin1String("px;");

    // The pieces are appended rather than filled in with arg(), so a '%' followed by a digit
    // in a family name or an image path cannot pull a later piece into the middle of it.
    // A page can be many megabytes: the document is built in one pass into a buffer sized
    // for the text plus the paragraph tags, with no per-line copies of the text.
    QString html;
    html.reserve(m_document.htmlSize() + body.size() + paragraph.size() + 128);
    html += QLatin1String("<html><head><style>body{");
    html += body;
    html += QLatin1String("}p{");
    html += paragraph;
    html += QLatin1String("}</style></head><body>");
    m_document.appendHtml(html);
    html += QLatin1String("</body></html>");

    m_html = html;
    QTextEdit::setHtml(m_html);
}

void TextContent::setFont(const QFont &f)
{
    m_font = f;
    refresh();
}

QFont TextContent::font() const
{
    return m_font;
}

void TextContent::setFontFamily(const QString &fontFamily)
{
    if (fontFamily.isEmpty())
        return;
    m_font.setFamily(fontFamily);
    refresh();
}

QString TextContent::fontFamily() const
{
    return m_font.family();
}

void TextContent::setFontItalic(bool italic)
{
    m_font.setStyle(italic ? QFont::StyleItalic : QFont::StyleNormal);
    refresh();
}

bool TextContent::fontItalic() const
{
    return m_font.style() != QFont::StyleNormal;
}

void TextContent::setFontPointSize(double s)
{
    if (!(s > 0))
        return;
    m_font.setPointSizeF(s);
    refresh();
}

double TextContent::fontPointSize() const
{
    return m_font.pointSizeF();
}

void TextContent::setFontUnderline(bool underline)
{
    m_font.setUnderline(underline);
    refresh();
}

bool TextContent::fontUnderline() const
{
    return m_font.underline();
}

void TextContent::setFontWeight(int w)
{
    m_font.setWeight(w);
    refresh();
}

int TextContent::fontWeight() const
{
    return m_font.weight();
}

void TextContent::setPlainText(const QString &text)
{
    emit pageTextAboutToChange();
    _dropRest();
    m_wholeWritten = QString();
    // Only a view on the screen has a first frame to hurry to.
    if (text.size() > LongPage && isVisible()) {
        _showBeginning(text, beginningEnd(text));
        emit pageTextChanged();
        return;
    }
    PageText page = _pageFor(text);
    m_previous = m_page;
    _show(page);
    refresh();
    _reportStopped();
    emit pageTextChanged();
}

QString TextContent::plainText() const
{
    return text();
}

void TextContent::setText(const QString &text)
{
    setPlainText(text);
}

QString TextContent::text() const
{
    return isShowingBeginning() ? m_wholeWritten : m_page.written();
}

// What the whole page gives: the view shows it first, as it would have at once. The page in
// view is its state, not its look, so a const question may complete it.
QString TextContent::generatedHtml() const
{
    const_cast<TextContent *>(this)->showWholePage();
    return m_html;
}

QString TextContent::shownText() const
{
    const_cast<TextContent *>(this)->showWholePage();
    return m_page.shown();
}

QVector<CleanedText::StoppedRule> TextContent::stoppedRules() const
{
    const_cast<TextContent *>(this)->showWholePage();
    return m_page.stoppedRules();
}

void TextContent::setTextColor(const QColor &c)
{
    if (!c.isValid())
        return;
    m_textColor = c;
    refresh();
}

QColor TextContent::textColor() const
{
    return m_textColor;
}

void TextContent::setBackgroundColor(const QColor &c)
{
    if (!c.isValid())
        return;
    m_backgroundColor = c;
    refresh();
}

QColor TextContent::backgroundColor() const
{
    return m_backgroundColor;
}

void TextContent::setBackgroundImage(const QString &file_path)
{
    m_backgroundImage = file_path;
    refresh();
}

QString TextContent::backgroundImage() const
{
    return m_backgroundImage;
}

void TextContent::setLineSpacing(double spacing)
{
    if (!(spacing >= 1.0))
        return;
    m_lineSpacing = spacing;
    refresh();
}

double TextContent::lineSpacing() const
{
    return m_lineSpacing;
}

void TextContent::setCharSpacing(double spacing)
{
    if (!(spacing >= 0))
        return;
    m_charSpacing = spacing;
    refresh();
}

double TextContent::charSpacing() const
{
    return m_charSpacing;
}

void TextContent::setParagraphSpaceing(int spacing)
{
    if (spacing < 0)
        return;
    m_paragraphSpacing = spacing;
    refresh();
}

int TextContent::paragraphSpaceing() const
{
    return m_paragraphSpacing;
}

void TextContent::setRemoveEmptyLine(bool remove)
{
    showWholePage();
    Typesetting::Options options = m_typesetting;
    options.blankLines = remove ? Typesetting::BlankLines::Remove : Typesetting::BlankLines::Keep;
    m_typesetting = options;
    _show(m_page);
    refresh();
}

bool TextContent::removeEmptyLine() const
{
    return m_typesetting.blankLines == Typesetting::BlankLines::Remove;
}

void TextContent::setDarkMode(bool dark)
{
    m_darkMode = dark;
    refresh();
}

bool TextContent::darkMode() const
{
    return m_darkMode;
}

void TextContent::_customContextMenuRequested(const QPoint &pos)
{
    // The menu opens where the pointer is now; the line it was asked for is the one at `pos`.
    if (m_page.written().isNull())
        return;
    const QTextCursor at = cursorForPosition(pos); // a scroll area gives viewport coordinates
    m_menuOffset = m_page.writtenOffset(m_document.shownOffsetAt(at.position()));
    const bool hasSelection = textCursor().hasSelection();
    for (const char *name : {"copy", "websearch", "translate"}) {
        if (QAction *action = m_menu->findChild<QAction *>(QLatin1String(name)))
            action->setVisible(hasSelection);
    }
    m_menu->popup(QCursor::pos());
}

void TextContent::_web_search()
{
    const QString text = textCursor().selectedText();
    if (text.isEmpty())
        return;
    // Read at each search: the engine menu may have changed it since the last one.
    startWebSearch(text, ReaderConfig::Instance()->searchEngine());
}

void TextContent::_translate()
{
    const QString text = textCursor().selectedText();
    if (text.isEmpty())
        return;
    const QString engine = ReaderConfig::Instance()
                               ->value(ConfigKeys::WebGroup, ConfigKeys::TranslateEngine,
                                       ConfigKeys::DefaultTranslateEngine)
                               .toString();
    startWebTranslate(text, engine);
}

// ---- The page shown: cleaned, in the script shown, set in paragraphs ----

// A page being cleaned and converted on another thread, and the result once there. Whoever
// takes it first, the thread or the view, makes it; one that is no longer wanted is dropped
// before it starts or given up between two pieces.
struct TextContent::PreparedText {
    enum State { Waiting, Making, Done, Dropped };
    QString text;
    std::shared_ptr<const TextCleaner> cleaner;
    TextScript::Script script = TextScript::AsWritten;
    PageText page;
    State state = Waiting; // under `mutex`
    std::atomic_bool cancelled{false};
    std::mutex mutex;
    std::condition_variable finished;

    PreparedText(const QString &t, std::shared_ptr<const TextCleaner> c, TextScript::Script s)
        : text(t), cleaner(std::move(c)), script(s)
    {
    }

    bool isFor(const QString &t, const TextCleaner *c, TextScript::Script s) const
    {
        return script == s && cleaner.get() == c && text == t;
    }

    void makeAhead()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (state != Waiting)
                return;
            state = Making;
        }
        PageText made;
        const bool done = PageText::makeAhead(text, cleaner, script, cancelled, &made);
        {
            std::lock_guard<std::mutex> lock(mutex);
            state = done ? Done : Dropped;
            page = made;
        }
        finished.notify_all();
    }

    // The page made: from the thread when it has it or is at it; made here at once when the
    // thread has not come to it yet, rather than waiting for the thread.
    PageText take()
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (state == Making)
            finished.wait(lock, [this] { return state != Making; });
        if (state == Done)
            return page;
        state = Dropped;
        lock.unlock();
        return PageText::make(text, cleaner, script);
    }

    void drop()
    {
        cancelled = true;
        std::lock_guard<std::mutex> lock(mutex);
        if (state == Waiting)
            state = Dropped;
    }
};

void TextContent::prepareText(const QString &text)
{
    // A page of a book without headings can be the whole book: preparing it ahead would only
    // keep a core busy (and the program from quitting) for a page that may never be shown.
    constexpr int LargestPrepared = 256 * 1024;
    const bool cleans = m_cleaner && m_cleaner->cleansText();
    if ((m_script == TextScript::AsWritten && !cleans) || text.isEmpty() ||
        text.size() > LargestPrepared) {
        _dropPrepared();
        return;
    }
    if (m_prepared && m_prepared->isFor(text, m_cleaner.get(), m_script))
        return;
    _dropPrepared();
    auto prepared = std::make_shared<PreparedText>(text, m_cleaner, m_script);
    m_prepared = prepared;
    // The page shown before, when the reader turned back, is ready.
    if (m_previous.isFor(text, m_cleaner.get(), m_script)) {
        prepared->page = m_previous;
        prepared->state = PreparedText::Done;
        return;
    }
    m_ahead.start([prepared]() { prepared->makeAhead(); });
}

void TextContent::_dropPrepared()
{
    if (!m_prepared)
        return;
    m_prepared->drop();
    m_prepared.reset();
    // What is still queued was prepared before: nothing of it is wanted.
    m_ahead.clear();
}

// Pages prepared or kept for another script or other rules are no use any more.
void TextContent::_forgetPages()
{
    _dropPrepared();
    m_previous = PageText();
}

PageText TextContent::_pageFor(const QString &text)
{
    if (m_prepared && m_prepared->isFor(text, m_cleaner.get(), m_script)) {
        const std::shared_ptr<PreparedText> prepared = std::move(m_prepared);
        m_ahead.clear(); // it was the one queued, if it still was
        return prepared->take();
    }
    _dropPrepared();
    if (!m_previous.written().isNull() && m_previous.isFor(text, m_cleaner.get(), m_script))
        return m_previous;
    return PageText::make(text, m_cleaner, m_script);
}

void TextContent::_show(const PageText &page)
{
    m_page = page;
    m_document = PageDocument(m_page, m_typesetting);
}

void TextContent::_reportStopped()
{
    for (const CleanedText::StoppedRule &stopped : m_page.stoppedRules())
        emit cleaningRuleStopped(stopped.name, stopped.message());
}

// Shows `page` set anew with the top line of the view still at the top, as far as it can be.
void TextContent::_relayKeepingPlace(const PageText &page)
{
    const bool scrolled = verticalScrollBar()->value() > 0;
    const int place = scrolled ? firstVisibleOffset() : 0;
    m_relaying = true;
    _show(page);
    refresh();
    if (scrolled)
        scrollToOffset(place);
    m_relaying = false;
    emit pageRelaidOut();
}

void TextContent::setChineseScript(TextScript::Script script)
{
    showWholePage();
    m_script = script;
    _forgetPages();
    _show(m_page.inScript(script));
    refresh();
}

void TextContent::setCleaner(std::shared_ptr<const TextCleaner> cleaner)
{
    showWholePage();
    m_cleaner = std::move(cleaner);
    _forgetPages();
    _relayKeepingPlace(PageText::make(m_page.written(), m_cleaner, m_script));
    _reportStopped();
}

void TextContent::setTypesetting(const Typesetting::Options &options)
{
    showWholePage();
    m_typesetting = options;
    _relayKeepingPlace(m_page);
}

void TextContent::setColumnWidth(int characters)
{
    if (characters != TypesettingKeys::ColumnWidthOff &&
        (characters < TypesettingKeys::MinimumColumnWidth ||
         characters > TypesettingKeys::MaximumColumnWidth))
        return;
    showWholePage();
    m_column.setCharacters(characters);
    _relayKeepingPlace(m_page);
}

// The column is as wide as the view allows: when the view's width changes, its margins do.
void TextContent::_updateColumn()
{
    m_columnCheckPending = false;
    const int place = m_placeBeforeResize;
    m_placeBeforeResize = -1;
    const int margin = m_column.sideMargin(viewport()->width(), document()->documentMargin(),
                                           ParagraphSideMargin, _bodyDeclarations(), viewport());
    if (margin == m_columnMargin)
        return;
    if (isShowingBeginning()) {
        // Set whole, the page is set in the new column too.
        m_columnMargin = margin;
        showWholePage();
        return;
    }
    m_relaying = true;
    _show(m_page);
    refresh();
    if (place >= 0)
        scrollToOffset(place);
    m_relaying = false;
    emit pageRelaidOut();
}

void TextContent::resizeEvent(QResizeEvent *event)
{
    // Resizes of the viewport come here too, also when the scroll bar comes or goes in the
    // middle of the editor's own layout: the column follows once that is through, once for a
    // run of them, with the line that was at the top before them still there.
    const bool column =
        m_column.characters() != TypesettingKeys::ColumnWidthOff || m_columnMargin != 0;
    if (column) {
        if (m_placeBeforeResize < 0 && verticalScrollBar()->value() > 0)
            m_placeBeforeResize = firstVisibleOffset();
        if (!m_columnCheckPending) {
            m_columnCheckPending = true;
            QTimer::singleShot(0, this, [this] { _updateColumn(); });
        }
    }
    QTextEdit::resizeEvent(event);
}

void TextContent::paintEvent(QPaintEvent *event)
{
    QTextEdit::paintEvent(event);
    // The beginning of a long page is on the screen once this paint is flushed: the whole page
    // may follow after that, not before.
    if (isShowingBeginning() && !m_beginningPainted) {
        m_beginningPainted = true;
        QTimer::singleShot(0, this, [this] { _showWholeWhenPainted(); });
    }
}

// ---- A long page: its beginning first ----

void TextContent::_showBeginning(const QString &text, int end)
{
    _dropPrepared(); // a page prepared ahead of this size is not made: nothing of it is wanted
    m_previous = m_page;
    // Offsets in the beginning as written are the same offsets in the whole page.
    _show(PageText::make(text.left(end), m_cleaner, m_script));
    m_wholeWritten = text;
    m_beginningPainted = false;
    m_wholePending = false;
    refresh();

    auto rest = std::make_shared<PreparedText>(text, m_cleaner, m_script);
    m_rest = rest;
    // The view outlives the thread (its destructor waits for it), and a call queued for a view
    // gone is dropped with it.
    m_restThread.start([this, rest]() {
        rest->makeAhead();
        QMetaObject::invokeMethod(
            this, [this, rest]() { _restMade(rest); }, Qt::QueuedConnection);
    });
}

void TextContent::_dropRest()
{
    if (!m_rest)
        return;
    m_rest->drop();
    m_rest.reset();
    m_restThread.clear();
}

void TextContent::_restMade(const std::shared_ptr<PreparedText> &rest)
{
    if (rest != m_rest)
        return; // for a page left since
    m_wholePending = true;
    _showWholeWhenPainted();
}

void TextContent::_showWholeWhenPainted()
{
    if (m_beginningPainted && m_wholePending)
        showWholePage();
}

void TextContent::showWholePage()
{
    if (!isShowingBeginning())
        return;
    // The whole page: from the thread when it has made it or is at it, made here otherwise.
    const std::shared_ptr<PreparedText> rest = std::move(m_rest);
    const PageText whole =
        rest ? rest->take() : PageText::make(m_wholeWritten, m_cleaner, m_script);
    m_restThread.clear();
    // Where the reader is in the beginning, and the cursor and what it selected there, stay.
    const bool scrolled = verticalScrollBar()->value() > 0;
    const int place = scrolled ? firstVisibleOffset() : 0;
    const QTextCursor before = textCursor();
    const int anchor = m_page.writtenOffset(m_document.shownOffsetAt(before.anchor()));
    const int position = m_page.writtenOffset(m_document.shownOffsetAt(before.position()));
    const bool moved = before.anchor() != 0 || before.position() != 0;
    m_wholeWritten = QString();
    m_wholePending = false;
    m_relaying = true;
    _show(whole);
    refresh();
    if (scrolled)
        scrollToOffset(place);
    if (moved) {
        const int last = document()->characterCount() - 1;
        QTextCursor cursor(document());
        cursor.setPosition(qBound(0, m_document.positionOfShown(m_page.shownOffset(anchor)), last));
        cursor.setPosition(
            qBound(0, m_document.positionOfShown(m_page.shownOffset(position)), last),
            QTextCursor::KeepAnchor);
        // Kept where it is: the view stays at the place above.
        const int value = verticalScrollBar()->value();
        setTextCursor(cursor);
        verticalScrollBar()->setValue(value);
    }
    m_relaying = false;
    _reportStopped();
    emit pageRelaidOut();
}

// ---- Places in the page ----

int TextContent::firstVisibleOffset()
{
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
    layout->documentSize(); // lays the whole page out
    const int top = verticalScrollBar()->value();
    int position = layout->hitTest(QPointF(0, top), Qt::FuzzyHit);
    if (position < 0)
        return 0;
    const QTextBlock block = document()->findBlock(position);
    if (QTextLayout *lines = block.layout()) {
        const QTextLine line = lines->lineForTextPosition(position - block.position());
        if (line.isValid()) {
            // The line the top edge cuts belongs to the view when most of it shows.
            int start = line.textStart();
            const qreal bottom = lines->position().y() + line.y() + line.height();
            if (bottom - top < line.height() / 2 && line.lineNumber() + 1 < lines->lineCount())
                start = lines->lineAt(line.lineNumber() + 1).textStart();
            position = block.position() + start;
        }
    }
    return m_page.writtenOffset(m_document.shownOffsetAt(position));
}

void TextContent::scrollToOffset(int offset)
{
    // A place past the beginning shown is in the whole page only; and only there does the
    // view scroll as far as the page goes on below the place.
    showWholePage();
    const int position = m_document.positionOfShown(m_page.shownOffset(offset));
    document()->documentLayout()->documentSize();
    QTextCursor cursor(document());
    cursor.setPosition(qBound(0, position, document()->characterCount() - 1));
    // The cursor where the view starts, so that keeping it in view keeps this place.
    setTextCursor(cursor);
    const QTextBlock block = cursor.block();
    QTextLayout *lines = block.layout();
    if (!lines)
        return;
    const QTextLine line = lines->lineForTextPosition(cursor.position() - block.position());
    if (line.isValid())
        verticalScrollBar()->setValue(qRound(lines->position().y() + line.y()));
}

void TextContent::selectMatch(int offset, int length, const QStringList &shownForms)
{
    showWholePage();
    const QString &shown = m_page.shown();
    int start = m_page.shownOffset(offset);
    int end = m_page.shownOffset(offset + length);
    if (m_script != TextScript::AsWritten) {
        // The shown line holding the place, and the form found on it nearest to the place.
        const int lineBegin = shown.lastIndexOf(QLatin1Char('\n'), start - 1) + 1;
        int lineEnd = shown.indexOf(QLatin1Char('\n'), start);
        if (lineEnd < 0)
            lineEnd = shown.size();
        const QStringRef line = shown.midRef(lineBegin, lineEnd - lineBegin);
        int best = -1;
        int bestLength = 0;
        for (const QString &form : shownForms) {
            if (form.isEmpty())
                continue;
            for (int i = line.indexOf(form, 0, Qt::CaseInsensitive); i >= 0;
                 i = line.indexOf(form, i + 1, Qt::CaseInsensitive)) {
                const int at = lineBegin + i;
                if (best < 0 || qAbs(at - start) < qAbs(best - start)) {
                    best = at;
                    bestLength = form.size();
                }
            }
        }
        if (best >= 0) {
            start = best;
            end = best + bestLength;
        } else {
            end = qMin(lineEnd, start + length);
        }
    }
    document()->documentLayout()->documentSize();
    const int last = document()->characterCount() - 1;
    QTextCursor cursor(document());
    cursor.setPosition(qBound(0, m_document.positionOfShown(start), last));
    cursor.setPosition(qBound(0, m_document.positionOfShown(end), last), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    // Keeping the cursor in view may leave the match on the last line: it goes a third down.
    const QRect rect = cursorRect(cursor);
    const int wanted = viewport()->height() / 3;
    QScrollBar *bar = verticalScrollBar();
    bar->setValue(bar->value() + rect.top() - wanted);
}

bool TextContent::selectedRange(int *offset, int *length) const
{
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        return false;
    const int start = m_page.writtenOffset(m_document.shownOffsetAt(cursor.selectionStart()));
    const int end = m_page.writtenOffset(m_document.shownOffsetAt(cursor.selectionEnd()));
    *offset = start;
    *length = qMax(0, end - start);
    return true;
}
