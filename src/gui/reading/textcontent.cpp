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

#include "core/settings/readerconfig.h"
#include "core/web/webengines.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace
{
// The longest run of a line that becomes one paragraph.
constexpr int MaxParagraphLength = 64 * 1024;

// Appends text[begin, end) with the four characters that mean something in markup replaced
// by their entities (the same set QString::toHtmlEscaped() handles), so a book's text is
// always shown as text. Unescaped runs are appended in one piece.
void appendEscaped(QString &out, const QChar *begin, const QChar *end)
{
    const QChar *run = begin;
    for (const QChar *p = begin; p != end; ++p) {
        const char16_t c = p->unicode();
        const char *entity = nullptr;
        int length = 0;
        switch (c) {
        case u'<':
            entity = "&lt;";
            length = 4;
            break;
        case u'>':
            entity = "&gt;";
            length = 4;
            break;
        case u'&':
            entity = "&amp;";
            length = 5;
            break;
        case u'"':
            entity = "&quot;";
            length = 6;
            break;
        default:
            continue;
        }
        out.append(run, int(p - run));
        out.append(QLatin1String(entity, length));
        run = p + 1;
    }
    out.append(run, int(end - run));
}

// One line of the page as refresh() makes a paragraph of it: from `begin` through its line feed;
// its content ends before the line's closing line feeds and carriage returns; a blank line
// (white space only, as QString::trimmed() sees it) becomes a single space, or nothing when
// empty lines are removed.
struct PageLine {
    int begin = 0;
    int contentEnd = 0;
    int end = 0;
    bool blank = true;
};

PageLine pageLineAt(const QString &text, int begin)
{
    PageLine line;
    line.begin = begin;
    const int size = text.size();
    int end = begin;
    while (end < size && text.at(end).unicode() != u'\n')
        ++end;
    if (end < size)
        ++end;
    line.end = end;
    for (int i = begin; i < end && line.blank; ++i)
        line.blank = text.at(i).isSpace();
    int contentEnd = end;
    while (contentEnd > begin && (text.at(contentEnd - 1).unicode() == u'\n' ||
                                  text.at(contentEnd - 1).unicode() == u'\r'))
        --contentEnd;
    line.contentEnd = contentEnd;
    return line;
}

// The line (its index and start) that holds `offset`.
void lineOf(const QString &text, int offset, int *index, int *start)
{
    *index = 0;
    *start = 0;
    for (int i = text.indexOf(QLatin1Char('\n')); i >= 0 && i < offset;
         i = text.indexOf(QLatin1Char('\n'), i + 1)) {
        ++*index;
        *start = i + 1;
    }
}

// The start of line `index`, and its length without its line feed; -1 past the last line.
int lineStart(const QString &text, int index, int *length)
{
    int start = 0;
    for (int i = 0; i < index; ++i) {
        const int feed = text.indexOf(QLatin1Char('\n'), start);
        if (feed < 0)
            return -1;
        start = feed + 1;
    }
    const int feed = text.indexOf(QLatin1Char('\n'), start);
    *length = (feed < 0 ? text.size() : feed) - start;
    return start;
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

    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            &TextContent::_customContextMenuRequested);

    m_menu = new QMenu(this);
    QAction *action = m_menu->addAction(tr("Copy"), this, &TextContent::copy, QKeySequence::Copy);
    action->setObjectName(QStringLiteral("copy"));
    addAction(action);
    action =
        m_menu->addAction(tr("Select All"), this, &TextContent::selectAll, QKeySequence::SelectAll);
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
}

TextContent::~TextContent()
{
    _dropPrepared();
    m_ahead.waitForDone();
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

void TextContent::refresh()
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
    if (m_darkMode) {
        body += QLatin1String("color:rgb(200,200,200);background-color:rgb(50,60,50);");
    } else {
        body += QLatin1String("color:") + rgb(m_textColor);
        body += QLatin1String("background-color:") + rgb(m_backgroundColor);
    }
    if (!m_backgroundImage.isEmpty())
        body += QLatin1String("background-image:url(") + m_backgroundImage + QLatin1String(");");

    const QString spacing = QString::number(m_paragraphSpacing);
    const QString paragraph = QLatin1String("margin:") + spacing + QLatin1String("px 6px ") +
                              spacing + QLatin1String("px 6px;");

    // The pieces are appended rather than filled in with arg(), so a '%' followed by a digit
    // in a family name or an image path cannot pull a later piece into the middle of it.
    // A page can be many megabytes: the document is built in one pass into a buffer sized
    // for the text plus the paragraph tags, with no per-line copies of the text.
    const int length = m_shown.size();
    QString html;
    html.reserve(length + length / 8 + body.size() + paragraph.size() + 128);
    html += QLatin1String("<html><head><style>body{");
    html += body;
    html += QLatin1String("}p{");
    html += paragraph;
    html += QLatin1String("}</style></head><body>");

    const QChar *const data = m_shown.constData();
    const QChar *const end = data + length;
    const QChar *lineBegin = data;
    while (lineBegin != end) {
        const QChar *lineEnd = lineBegin;
        while (lineEnd != end && lineEnd->unicode() != u'\n')
            ++lineEnd;
        if (lineEnd != end)
            ++lineEnd; // the line feed belongs to its line

        // Blank means nothing but white space, as QString::trimmed() sees it.
        const QChar *first = lineBegin;
        while (first != lineEnd && first->isSpace())
            ++first;
        if (first == lineEnd) {
            if (!m_removeEmptyLine)
                html += QLatin1String("<p> </p>");
        } else {
            const QChar *contentEnd = lineEnd;
            while (contentEnd != lineBegin &&
                   (contentEnd[-1].unicode() == u'\n' || contentEnd[-1].unicode() == u'\r'))
                --contentEnd;
            // A line of many megabytes (a book without line ends) would be one paragraph, which
            // the text layout takes minutes over; in pieces of a bounded length it flows the
            // same, a paragraph each, and is laid out several times faster.
            for (const QChar *piece = lineBegin; piece != contentEnd;) {
                const QChar *pieceEnd = contentEnd;
                if (contentEnd - piece > MaxParagraphLength) {
                    pieceEnd = piece + MaxParagraphLength;
                    if (pieceEnd[-1].isHighSurrogate())
                        --pieceEnd; // never between the halves of a character
                }
                html += QLatin1String("<p>");
                appendEscaped(html, piece, pieceEnd);
                html += QLatin1String("</p>");
                piece = pieceEnd;
            }
        }
        lineBegin = lineEnd;
    }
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
    QString shown = _shownFor(text);
    m_previousText = m_text;
    m_previousShown = m_shown;
    m_text = text;
    m_shown = shown;
    refresh();
    emit pageTextChanged();
}

QString TextContent::plainText() const
{
    return m_text;
}

void TextContent::setText(const QString &text)
{
    setPlainText(text);
}

QString TextContent::text() const
{
    return m_text;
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
    m_removeEmptyLine = remove;
    refresh();
}

bool TextContent::removeEmptyLine() const
{
    return m_removeEmptyLine;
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
    Q_UNUSED(pos) // the menu opens where the pointer is now
    if (m_text.isNull())
        return;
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

// ---- The script shown, and places in the page ----

// A text being converted on another thread, and its result once there. Whoever takes it first,
// the thread or the view, converts it; one that is no longer wanted is dropped before it starts
// or given up between two pieces.
struct TextContent::PreparedText {
    enum State { Waiting, Converting, Done, Dropped };
    QString text;
    TextScript::Script script = TextScript::AsWritten;
    QString shown;
    State state = Waiting; // under `mutex`
    std::atomic_bool cancelled{false};
    std::mutex mutex;
    std::condition_variable finished;

    void convertAhead()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (state != Waiting)
                return;
            state = Converting;
        }
        QString converted;
        const bool done = ChineseConverter::convertAhead(text, script, &converted, cancelled);
        {
            std::lock_guard<std::mutex> lock(mutex);
            state = done ? Done : Dropped;
            shown = converted;
        }
        finished.notify_all();
    }

    // The text converted: from the thread when it has it or is at it; converted here at once
    // when the thread has not come to it yet, rather than waiting for the thread.
    QString take()
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (state == Converting)
            finished.wait(lock, [this] { return state != Converting; });
        if (state == Done)
            return shown;
        state = Dropped;
        lock.unlock();
        return ChineseConverter::convert(text, script);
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
    // A page of a book without headings can be the whole book: converting it ahead would only
    // keep a core busy (and the program from quitting) for a page that may never be shown.
    constexpr int LargestPrepared = 256 * 1024;
    if (m_script == TextScript::AsWritten || text.isEmpty() || text.size() > LargestPrepared) {
        _dropPrepared();
        return;
    }
    if (m_prepared && m_prepared->script == m_script && m_prepared->text == text)
        return;
    _dropPrepared();
    auto prepared = std::make_shared<PreparedText>();
    prepared->text = text;
    prepared->script = m_script;
    m_prepared = prepared;
    // The page shown before, when the reader turned back, is ready.
    if (text == m_previousText) {
        prepared->shown = m_previousShown;
        prepared->state = PreparedText::Done;
        return;
    }
    m_ahead.start([prepared]() { prepared->convertAhead(); });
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

QString TextContent::_shownFor(const QString &text)
{
    if (m_script == TextScript::AsWritten) {
        _dropPrepared();
        return text;
    }
    if (m_prepared && m_prepared->script == m_script && m_prepared->text == text) {
        const std::shared_ptr<PreparedText> prepared = std::move(m_prepared);
        m_ahead.clear(); // it was the one queued, if it still was
        return prepared->take();
    }
    _dropPrepared();
    if (!m_previousText.isNull() && text == m_previousText)
        return m_previousShown;
    return ChineseConverter::convert(text, m_script);
}

void TextContent::setChineseScript(TextScript::Script script)
{
    m_script = script;
    _dropPrepared();
    m_previousText.clear();
    m_previousShown.clear();
    m_shown = ChineseConverter::convert(m_text, m_script);
    refresh();
}

// Conversion keeps the lines (it never touches a line feed), so a place maps line for line;
// within a line the column is kept, as far as the line reaches.
int TextContent::_writtenToShown(int offset) const
{
    if (m_script == TextScript::AsWritten)
        return qBound(0, offset, m_shown.size());
    int index = 0;
    int start = 0;
    lineOf(m_text, offset, &index, &start);
    int length = 0;
    const int shownStart = lineStart(m_shown, index, &length);
    if (shownStart < 0)
        return m_shown.size();
    return shownStart + qMin(offset - start, length);
}

int TextContent::_shownToWritten(int offset) const
{
    if (m_script == TextScript::AsWritten)
        return qBound(0, offset, m_text.size());
    int index = 0;
    int start = 0;
    lineOf(m_shown, offset, &index, &start);
    int length = 0;
    const int writtenStart = lineStart(m_text, index, &length);
    if (writtenStart < 0)
        return m_text.size();
    return writtenStart + qMin(offset - start, length);
}

// Where a place of the shown text is in the document refresh() built: one block per paragraph,
// blocks one position apart. A place in a dropped empty line goes to the next paragraph.
int TextContent::_documentPosition(int shownOffset) const
{
    int position = 0;
    for (int begin = 0; begin < m_shown.size();) {
        const PageLine line = pageLineAt(m_shown, begin);
        if (line.blank && m_removeEmptyLine) {
            if (shownOffset < line.end)
                return position;
            begin = line.end;
            continue;
        }
        const int length = line.blank ? 1 : line.contentEnd - line.begin;
        if (shownOffset < line.end)
            return position + (line.blank ? 0 : qBound(0, shownOffset - line.begin, length));
        position += length + 1;
        begin = line.end;
    }
    return qMax(0, position - 1);
}

int TextContent::_shownOffset(int documentPosition) const
{
    int position = 0;
    int begin = 0;
    while (begin < m_shown.size()) {
        const PageLine line = pageLineAt(m_shown, begin);
        if (line.blank && m_removeEmptyLine) {
            begin = line.end;
            continue;
        }
        const int length = line.blank ? 1 : line.contentEnd - line.begin;
        if (documentPosition <= position + length)
            return line.begin + (line.blank ? 0 : documentPosition - position);
        position += length + 1;
        begin = line.end;
    }
    return m_shown.size();
}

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
    return _shownToWritten(_shownOffset(position));
}

void TextContent::scrollToOffset(int offset)
{
    const int position = _documentPosition(_writtenToShown(offset));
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
    int start = _writtenToShown(offset);
    int end = _writtenToShown(offset + length);
    if (m_script != TextScript::AsWritten) {
        // The shown line holding the place, and the form found on it nearest to the place.
        const int lineBegin = m_shown.lastIndexOf(QLatin1Char('\n'), start - 1) + 1;
        int lineEnd = m_shown.indexOf(QLatin1Char('\n'), start);
        if (lineEnd < 0)
            lineEnd = m_shown.size();
        const QStringRef line = m_shown.midRef(lineBegin, lineEnd - lineBegin);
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
    cursor.setPosition(qBound(0, _documentPosition(start), last));
    cursor.setPosition(qBound(0, _documentPosition(end), last), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    // Keeping the cursor in view may leave the match on the last line: it goes a third down.
    const QRect rect = cursorRect(cursor);
    const int wanted = viewport()->height() / 3;
    QScrollBar *bar = verticalScrollBar();
    bar->setValue(bar->value() + rect.top() - wanted);
}
