// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/dialogs/bookcontents.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QListWidget>
#include <QTextBrowser>

#include "core/book/bookbrowser.h"
#include "core/script/chineseconverter.h"
#include "core/settings/readerconfig.h"

namespace
{
constexpr int PreviewBytes = 800;
constexpr int BoxSideMargin = 4;
} // namespace

BookContents::BookContents(BookBrowser *book, QWidget *parent) : DDialog(parent), m_book(book)
{
    setObjectName(QStringLiteral("bookcontents"));
    setFixedSize(800, 500);
    setTitle(tr("View Book Contents"));

    auto *content = new QWidget(this);
    // The dialog's title shares the height with the content otherwise.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    policy.setVerticalStretch(1);
    content->setSizePolicy(policy);
    addContent(content);
    auto *layout = new QHBoxLayout(content);

    auto *contentsBox = new QGroupBox(tr("Contents"), content);
    contentsBox->setFixedWidth(380);
    layout->addWidget(contentsBox);
    auto *contentsLayout = new QHBoxLayout(contentsBox);
    // Narrow side margins: the box's width is fixed, and long titles need every pixel of it.
    contentsLayout->setContentsMargins(BoxSideMargin, -1, BoxSideMargin, -1);
    m_tocList = new QListWidget(contentsBox);
    m_tocList->setObjectName(QStringLiteral("toclist"));
    m_tocList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    contentsLayout->addWidget(m_tocList);
    connect(m_tocList, &QListWidget::currentRowChanged, this,
            &BookContents::toc_list_currentRowChanged);
    connect(m_tocList, &QListWidget::itemDoubleClicked, this,
            &BookContents::toc_list_itemDoubleClicked);
    m_script = TextScript::fromSetting(ReaderConfig::Instance()->chineseScript());
    // Converted all at once: one call for thousands of titles instead of one call each. Titles
    // are single lines, so the line feeds between them come back where they were.
    QStringList titles = m_book->pageTitles;
    if (m_script != TextScript::AsWritten) {
        const QStringList converted =
            ChineseConverter::convert(titles.join(QLatin1Char('\n')), TextScript::Script(m_script))
                .split(QLatin1Char('\n'));
        if (converted.size() == titles.size())
            titles = converted;
    }
    for (const QString &title : qAsConst(titles)) {
        auto *item = new QListWidgetItem(title);
        item->setSizeHint(QSize(100, 30));
        m_tocList->addItem(item);
    }

    auto *previewBox = new QGroupBox(tr("Preview"), content);
    previewBox->setFixedWidth(380);
    layout->addWidget(previewBox);
    auto *previewLayout = new QHBoxLayout(previewBox);
    previewLayout->setContentsMargins(BoxSideMargin, -1, BoxSideMargin, -1);
    m_preview = new QTextBrowser(previewBox);
    m_preview->setObjectName(QStringLiteral("preview"));
    previewLayout->addWidget(m_preview);

    // The key that opens the contents also closes them, once the user has stored one.
    auto *close = new QAction(this);
    close->setObjectName(QStringLiteral("closecontents"));
    const QString stored =
        ReaderConfig::Instance()
            ->value(ConfigKeys::ShotcutsGroup, QStringLiteral("viewcontents"), QString())
            .toString();
    close->setShortcut(QKeySequence(stored, QKeySequence::NativeText));
    connect(close, &QAction::triggered, this, &BookContents::reject);
    addAction(close);

    m_tocList->setCurrentRow(m_book->currentPage);
    // A stored page past the last one leaves no row current; without this the list would make
    // its first row current when it gets the focus, and preview a page the user did not pick.
    if (m_tocList->currentRow() == -1)
        m_tocList->setCurrentIndex(QModelIndex());
    m_tocList->setFocus();
}

void BookContents::toc_list_currentRowChanged(int currentRow)
{
    if (!m_tocList->item(currentRow))
        return;
    // Plain text: a chapter that begins like markup must not be rendered, nor make the browser
    // load the files it names.
    m_preview->setPlainText(ChineseConverter::convert(m_book->pagePreview(currentRow, PreviewBytes),
                                                      TextScript::Script(m_script)) +
                            QStringLiteral("......\n"));
}

void BookContents::toc_list_itemDoubleClicked(QListWidgetItem *item)
{
    const int row = m_tocList->row(item);
    if (row >= 0)
        m_book->moveToPage(row);
    accept();
}
