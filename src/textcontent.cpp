// SPDX-License-Identifier: GPL-3.0-or-later
#include "textcontent.h"

#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QKeySequence>
#include <QMenu>
#include <QTextCursor>

#include "readerconfig.h"
#include "utils.h"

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

// Style sheet numbers: at most six significant digits, no trailing zeros (12, 1.1, 10.5).
QString styleNumber(double value)
{
    return QString::number(value, 'g', 6);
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

    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, SIGNAL(customContextMenuRequested(QPoint)), this,
            SLOT(_customContextMenuRequested(QPoint)));

    m_menu = new QMenu(this);
    QAction *action = m_menu->addAction(tr("Copy"), this, SLOT(copy()), QKeySequence::Copy);
    action->setObjectName(QStringLiteral("copy"));
    addAction(action);
    action = m_menu->addAction(tr("Select All"), this, SLOT(selectAll()), QKeySequence::SelectAll);
    action->setObjectName(QStringLiteral("selectall"));
    addAction(action);
    m_menu->addSeparator();
    action = m_menu->addAction(tr("Web Search"), this, SLOT(_web_search()));
    action->setObjectName(QStringLiteral("websearch"));
    addAction(action);
    m_menu->addSeparator();
    action = m_menu->addAction(tr("Web Translate"), this, SLOT(_translate()));
    action->setObjectName(QStringLiteral("translate"));
    addAction(action);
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
    body += QLatin1String("font-weight:") + QString::number(m_font.weight()) + QLatin1Char(';');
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
    const int length = m_text.size();
    QString html;
    html.reserve(length + length / 8 + body.size() + paragraph.size() + 128);
    html += QLatin1String("<html><head><style>body{");
    html += body;
    html += QLatin1String("}p{");
    html += paragraph;
    html += QLatin1String("}</style></head><body>");

    const QChar *const data = m_text.constData();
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
    m_text = text;
    refresh();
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
