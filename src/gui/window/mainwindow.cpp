// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/window/mainwindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QCursor>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <DAboutDialog>
#include <DApplication>
#include <DTitlebar>
#include <DToolButton>

#include "app/application.h"
#include "core/book/bookbrowser.h"
#include "core/book/readingsession.h"
#include "core/settings/readerconfig.h"
#include "gui/dialogs/modalseam.h"
#include "gui/dialogs/shotcutsettings.h"
#include "gui/library/librarypanel.h"
#include "gui/menus/commandregistry.h"
#include "gui/menus/helplinks.h"
#include "gui/menus/historymenu.h"
#include "gui/menus/websearchbox.h"
#include "gui/reading/appearancecontrols.h"
#include "gui/reading/autoscrolling.h"
#include "gui/reading/pagecleaning.h"
#include "gui/reading/pagenavigator.h"
#include "gui/reading/readingaids.h"
#include "gui/reading/shownbook.h"
#include "gui/reading/textcontent.h"
#include "gui/reading/typesettingmenu.h"
#include "gui/window/statisticscontroller.h"
#include "gui/window/synccontroller.h"
#include "gui/window/windowhider.h"
#include "gui/window/windowmodes.h"

DWIDGET_USE_NAMESPACE

namespace
{
// The window also runs under a plain QApplication (some tools and tests); the product's
// name and icon are then simply empty.
DApplication *dtkApplication()
{
    return qobject_cast<DApplication *>(QCoreApplication::instance());
}

QString productName()
{
    DApplication *app = dtkApplication();
    return app ? app->productName() : QString();
}

QIcon productIcon()
{
    DApplication *app = dtkApplication();
    return app ? app->productIcon() : QIcon();
}

// Book names and paths come from file names: no label may read them as markup.
QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}
} // namespace

MainWindow::MainWindow() : DMainWindow(nullptr)
{
    // The current book is paged on a thread of its own while the window is built; the book
    // made once the bars are built takes the pages from there. Nothing before it uses the book.
    ReadingSession::preparePaging();
    m_hider = new WindowHider(this);
    m_toolbar = new QToolBar(this);
    addToolBar(Qt::TopToolBarArea, m_toolbar);
    setStatusBar(new QStatusBar(this));
    m_libraryPanel = new QDockWidget(this);
    addDockWidget(Qt::LeftDockWidgetArea, m_libraryPanel);
    m_textView = new TextContent(this);
    setCentralWidget(m_textView);
    m_commands = new CommandRegistry(this);

    _initWindow();
    m_modes = new WindowModes(this, m_toolbar, m_libraryPanel, m_hider);
    if (auto *app = qobject_cast<Application *>(QCoreApplication::instance()))
        connect(app, &Application::aboutDialogWanted, this, &MainWindow::_initAboutDialog);
    _initStatusbar();
    QAction *bossKey = m_commands->action(QStringLiteral("bosskey_real"));
    m_library = new LibraryPanel(this, m_libraryPanel, m_shown, bossKey);
    m_libraryPanel->installEventFilter(this);
    auto hasBook = [this]() { return m_library->hasCurrentBook(); };
    auto selectBook = [this](const QString &name) { m_library->selectBook(name); };
    m_navigator = new PageNavigator(this, m_shown, hasBook, selectBook);
    connect(m_shown->currentPageBox(), &QLineEdit::returnPressed, m_navigator,
            &PageNavigator::goToTypedPage);
    m_appearance =
        new AppearanceControls(this, m_textView, m_commands->action(QStringLiteral("darkmode")));
    m_aids = new ReadingAids(this, m_shown, bossKey, hasBook);
    // The script first, so that the first page is shown in it; the menu shows it checked.
    m_aids->applyStoredScript();
    _initFeatures();
    _initTitlebar();
    _initToolbar();
    m_appearance->applyStored();
    m_typesetting->applyStored();
    m_modes->addTrayIcon(productIcon(), productName());
    m_autoScrolling = new AutoScrolling(
        m_textView, m_commands->action(QStringLiteral("autoscroll")),
        m_toolbar->findChild<QLineEdit *>(QStringLiteral("autoscroll_interval")),
        [this]() { m_navigator->nextPage(); }, this);

    connect(m_library, &LibraryPanel::titleChanged, titlebar(), &DTitlebar::setTitle);
    connect(m_aids, &ReadingAids::titleChanged, titlebar(), &DTitlebar::setTitle);
    connect(m_library, &LibraryPanel::bookRepaged, m_aids, &ReadingAids::bookRepaged);
    connect(m_textView, &TextContent::headingCorrectionAsked, m_library,
            &LibraryPanel::correctHeading);
    // After the book list's own connection: the book of the row is open by then.
    connect(m_library->bookList(), &QListWidget::currentRowChanged, m_aids,
            &ReadingAids::bookOpened);
    connect(m_library->bookList(), &QListWidget::currentRowChanged, this, &MainWindow::_bookOpened);
    _bindCommands();
    m_commands->applyStoredKeys();

    // The current book's cleaning rules before its first page is shown.
    m_cleaning->bookOpened(ReaderConfig::Instance()->currentBook());
    m_shown->setBook(ReadingSession::open(QString()));
    m_library->loadRows();
    m_sync->start();
    _bookOpened();

    // The page keys (Left, Right, Space) are window shortcuts that a focused line edit would
    // swallow: the window itself takes the focus when it is first activated.
    setFocus(Qt::OtherFocusReason);
}

MainWindow::~MainWindow()
{
    // The application keeps a plain pointer to the about dialog, which dies with the window.
    DApplication *app = dtkApplication();
    auto *about = findChild<DAboutDialog *>();
    if (app && about && app->aboutDialog() == about)
        app->setAboutDialog(nullptr);
}

void MainWindow::_initWindow()
{
    ReaderConfig *config = ReaderConfig::Instance();
    // The window never gets smaller than it first opens.
    setMinimumSize(ConfigKeys::DefaultWidth, ConfigKeys::DefaultHeight);
    resize(config->windowSize());
    setWindowState(Qt::WindowStates(
        config->value(ConfigKeys::WindowGroup, ConfigKeys::State, ConfigKeys::DefaultState)
            .toInt()));
    installEventFilter(this);
    setContextMenuPolicy(Qt::NoContextMenu);
}

void MainWindow::_initAboutDialog()
{
    DApplication *app = dtkApplication();
    if (!app || app->aboutDialog())
        return;
    auto *about = new DAboutDialog(this);
    app->setAboutDialog(about);
    about->setVersion(app->applicationVersion());
    about->setCompanyLogo(
        QPixmap(QStringLiteral(":/images/logo_3.png")).scaledToWidth(150, Qt::FastTransformation));
    about->setDescription(app->applicationDescription());
    about->setProductIcon(app->productIcon());
    about->setProductName(app->productName());
    about->setWebsiteLink(app->applicationHomePage());
    about->setWebsiteName(Application::makerUrl());
}

// Each controller's handler for the commands it does.
void MainWindow::_bindCommands()
{
    CommandRegistry &c = *m_commands;
    c.bind("viewcontents", m_navigator, &PageNavigator::viewContents);
    c.bind("addbookmark", m_navigator, &PageNavigator::addBookmark);
    c.bind("showlibrary", m_library, &LibraryPanel::toggleVisible);
    c.bind("searchinbook", m_aids, &ReadingAids::searchInBook);
    c.bind("font", m_appearance, &AppearanceControls::selectFont);
    c.bind("textcolor", m_appearance, &AppearanceControls::selectTextColor);
    c.bind("backgroundcolor", m_appearance, &AppearanceControls::selectBackgroundColor);
    c.bind("darkmode", m_appearance, &AppearanceControls::darkModeToggled);
    c.bind("fullscreen", m_modes, &WindowModes::toggleFullScreen);
    c.bind("autoscroll", m_autoScrolling, &AutoScrolling::toggled);
    c.bind("findtext", m_navigator, &PageNavigator::findText);
    c.bind("search", m_webSearch, &WebSearchBox::search);
    c.bind("prevpage", m_navigator, &PageNavigator::previousPage);
    c.bind("nextscreen", m_navigator, &PageNavigator::nextScreen);
    c.bind("nextpage", m_navigator, &PageNavigator::nextPage);
    c.bind("bosskey_real", m_hider, &WindowHider::hideReader);
    c.bind("chapterrules", m_library, &LibraryPanel::editChapterRules);
    c.bind("textcleaning", m_cleaning, &PageCleaning::editRules);
    c.bind("statistics", m_statistics, &StatisticsController::showDialog);
    c.bind("sync", m_sync, &SyncController::openSettings);
    c.bind("syncnow", m_sync, &SyncController::syncNow);
}

// What the reader does beside reading the page: the page cleaned and typeset, the reading
// statistics, the sync.
void MainWindow::_initFeatures()
{
    const auto status = [this](const QString &message) { _showStatus(message); };
    m_cleaning = new PageCleaning(this, m_textView, status, this);
    m_typesetting = new TypesettingMenu(m_textView, this);
    m_statistics = new StatisticsController(*ReaderConfig::Instance(), this, m_shown, this);
    connect(m_shown, &ShownBook::pageShown, m_statistics, &StatisticsController::pageShown);
    m_sync = new SyncController(*ReaderConfig::Instance(), this, status, this);
    // Sync changed the open book's place or pages: it is opened again as stored now.
    connect(m_sync, &SyncController::bookChanged, this, [this](const QString &name) {
        BookBrowser *book = m_shown->book();
        if (!book || book->bookName != name || ReadingSession::reopen(*book))
            return;
        m_shown->close();
        m_shown->setBook(ReadingSession::open(name));
        if (m_shown->book()->textCodec) {
            m_shown->showCurrentPage();
            m_shown->showPageCount();
        }
    });
}

// A book of the library is open (or none): the features hear of it, and of the one before.
void MainWindow::_bookOpened()
{
    const BookBrowser *book = m_shown->book();
    const QString name = book && m_library->hasCurrentBook() ? book->bookName : QString();
    if (name == m_openBook)
        return;
    m_sync->bookClosed(m_openBook);
    m_openBook = name;
    m_cleaning->bookOpened(name);
    m_sync->bookOpened(name);
}

void MainWindow::_showStatus(const QString &message)
{
    statusBar()->showMessage(message, 15000);
}

void MainWindow::_initTitlebar()
{
    DTitlebar *bar = titlebar();
    bar->setAutoHideOnFullscreen(true);
    bar->setIcon(productIcon());
    // The title is the open book's name: never markup.
    for (QLabel *label : bar->findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    bar->setTitle(productName());

    for (const WindowCommand *command : m_commands->placed(WindowCommand::TitleBar)) {
        QAction *action = m_commands->action(command->objectName());
        auto *button = new QToolButton(bar);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setText(action->text());
        button->setObjectName(command->objectName());
        // The button holds the command's key; the action is on no widget of its own.
        button->setShortcut(action->shortcut());
        connect(action, &QAction::changed, button, [button, action]() {
            if (button->shortcut() != action->shortcut())
                button->setShortcut(action->shortcut());
        });
        connect(button, &QToolButton::clicked, action, &QAction::trigger);
        bar->addWidget(button, Qt::AlignRight);
    }

    auto *menu = new QMenu(bar);
    m_history = new HistoryMenu(
        menu->addMenu(tr("Reading History")), this, [this]() { return m_shown->book()->bookName; },
        [this](const QString &name) { m_library->selectBook(name); });
    menu->addAction(tr("Bookmarks"), m_navigator, &PageNavigator::showBookmarks);
    // The menu's commands, then "Chinese Script", after "Bookmarks".
    for (const WindowCommand *command : m_commands->placed(WindowCommand::TitleMenu))
        menu->addAction(m_commands->action(command->objectName()));
    menu->addMenu(m_aids->addScriptMenu(menu));
    m_typesetting->addMenu(menu);
    menu->addSeparator();
    menu->addAction(tr("Shotcuts"), this, &MainWindow::editShortcuts);
    menu->addSeparator();
    menu->addAction(tr("Instructions"), this, &HelpLinks::viewInstructions);
    menu->addAction(tr("Feedback"), this, &HelpLinks::sendFeedback);
    menu->addSeparator();
    bar->setMenu(menu);
}

namespace
{
// The tool bar's look, compact so that all its items find room: no frame, no handle, thin
// separators, and plain text buttons that show a frame only under the mouse or when checked.
// fitToolbar() may add a smaller size for the captions.
const QString toolbarSheet = QStringLiteral(
    "QToolBar{border:none;}"
    "QToolBar{spacing:0px;padding:0px 0px 0px 3px;}"
    "QToolBar::separator{width:1px;margin:5px 2px;background:palette(mid);}"
    "QToolBar QToolButton{border:1px solid transparent;border-radius:3px;padding:0px;}"
    // The search button's menu arrow gets a place of its own beside the caption.
    "QToolBar Dtk--Widget--DToolButton{padding-right:8px;}"
    "QToolBar QToolButton:hover{border-color:palette(mid);}"
    "QToolBar QToolButton:pressed,QToolBar QToolButton:checked{"
    "border-color:palette(mid);background:palette(midlight);}");
constexpr double smallestCaptionPoints = 8.0;

// A caption of several words split into two lines where the longer line is shortest.
QString twoLines(const QString &caption, const QFontMetrics &metrics)
{
    QString best = caption;
    int bestWidth = metrics.horizontalAdvance(caption);
    for (int i = caption.indexOf(QLatin1Char(' ')); i > 0;
         i = caption.indexOf(QLatin1Char(' '), i + 1)) {
        const QString first = caption.left(i);
        const QString second = caption.mid(i + 1);
        const int width = qMax(metrics.horizontalAdvance(first), metrics.horizontalAdvance(second));
        if (width < bestWidth) {
            bestWidth = width;
            best = first + QLatin1Char('\n') + second;
        }
    }
    return best;
}

// Every item of the tool bar must show at the window's smallest width, whatever the language:
// first the captions as they are; if that is too wide, captions of several words on two
// lines; if still too wide, the captions half a point smaller at a time, down to 8 points.
// The window never gets narrower than this width, so the items show at every width.
void fitToolbar(QToolBar *bar, int width)
{
    auto fits = [bar, width]() {
        bar->ensurePolished();
        bar->layout()->invalidate();
        return bar->sizeHint().width() <= width;
    };
    if (fits())
        return;
    for (QAction *action : bar->actions()) {
        QWidget *widget = bar->widgetForAction(action);
        if (qobject_cast<QToolButton *>(widget) && !action->text().isEmpty()) {
            // The action keeps its caption; only the button shows it on two lines.
            action->setIconText(twoLines(action->text(), widget->fontMetrics()));
        } else if (auto *label = qobject_cast<QLabel *>(widget)) {
            label->setText(twoLines(label->text(), label->fontMetrics()));
        }
    }
    for (double points = bar->font().pointSizeF(); !fits() && points > smallestCaptionPoints;) {
        points = qMax(smallestCaptionPoints, points - 0.5);
        bar->setStyleSheet(
            toolbarSheet +
            QStringLiteral("QToolBar QToolButton,QToolBar QLabel{font-size:%1pt;}").arg(points));
    }
}
} // namespace

void MainWindow::_initToolbar()
{
    ReaderConfig *config = ReaderConfig::Instance();
    QToolBar *bar = m_toolbar;
    bar->setWindowTitle(tr("ToolBar"));
    bar->setStyleSheet(toolbarSheet);
    bar->setMovable(false);
    bar->setVisible(config->toolbarState() != 0);
    bar->installEventFilter(this);

    auto addLabel = [bar](const QString &text) {
        QLabel *label = plainLabel(text, bar);
        // A little room from the box it names, and nothing more.
        label->setContentsMargins(2, 0, 2, 0);
        bar->addWidget(label);
    };
    auto addLineEdit = [bar](const QString &name, int width) {
        auto *edit = new QLineEdit(bar);
        edit->setObjectName(name);
        edit->setFixedWidth(width);
        bar->addWidget(edit);
        return edit;
    };

    // The commands in the table's order, with the boxes that go with them between.
    QLineEdit *ratio = nullptr;
    QLineEdit *find = nullptr;
    for (const WindowCommand *command : m_commands->placed(WindowCommand::ToolBar)) {
        const QString id = command->objectName();
        QAction *action = m_commands->action(id);
        if (id == QLatin1String("search")) {
            m_webSearch = new WebSearchBox(bar, action);
            continue;
        }
        if (id == QLatin1String("findtext")) {
            find = addLineEdit(QStringLiteral("texttofind"), 100);
            find->setPlaceholderText(tr("Input to find"));
            connect(find, &QLineEdit::returnPressed, m_navigator, &PageNavigator::findText);
        }
        bar->addAction(action);
        if (id == QLatin1String("textcolor") || id == QLatin1String("fullscreen") ||
            id == QLatin1String("findtext")) {
            bar->addSeparator();
        } else if (id == QLatin1String("darkmode")) {
            action->setChecked(config->darkMode());
            bar->addSeparator();
            addLabel(tr("Line Space"));
            auto *lineSpace = new QDoubleSpinBox(bar);
            lineSpace->setObjectName(QStringLiteral("linespace"));
            lineSpace->setFixedWidth(90);
            // DTK's round step buttons take about 60 pixels and would leave no room for the
            // value; the wheel and the arrow keys still step it.
            lineSpace->setButtonSymbols(QAbstractSpinBox::NoButtons);
            lineSpace->setRange(1.0, 3.0);
            lineSpace->setDecimals(2);
            lineSpace->setSingleStep(0.05);
            lineSpace->setValue(config->lineSpace());
            connect(lineSpace, qOverload<double>(&QDoubleSpinBox::valueChanged), m_appearance,
                    &AppearanceControls::setLineSpacing);
            bar->addWidget(lineSpace);
            bar->addSeparator();
        } else if (id == QLatin1String("autoscroll")) {
            addLineEdit(QStringLiteral("autoscroll_interval"), 50)->setText(QStringLiteral("500"));
            addLabel(QStringLiteral("ms"));
            bar->addSeparator();
            addLabel(tr("Jump to Ratio"));
            ratio = addLineEdit(QStringLiteral("jumptoratio"), 50);
            ratio->setPlaceholderText(tr("Ratio"));
            connect(ratio, &QLineEdit::returnPressed, m_navigator, &PageNavigator::jumpToRatio);
            addLabel(QStringLiteral("%"));
            bar->addSeparator();
        } else if (id == QLatin1String("bosskey")) {
            action->setVisible(false);
        }
    }
    m_navigator->setToolBarBoxes(bar, ratio, find);
}

void MainWindow::_initStatusbar()
{
    QStatusBar *bar = statusBar();
    bar->setFixedHeight(30);
    bar->setStyleSheet(QStringLiteral("QStatusBar::item{border: 0px}"));
    bar->setVisible(ReaderConfig::Instance()->statusbarState() != 0);
    bar->installEventFilter(this);

    bar->addPermanentWidget(plainLabel(tr("Total Pages"), bar));
    auto *totalPages = new QLineEdit(bar);
    totalPages->setObjectName(QStringLiteral("totalpages"));
    totalPages->setFixedWidth(50);
    totalPages->setReadOnly(true);
    totalPages->setFocusPolicy(Qt::NoFocus);
    bar->addPermanentWidget(totalPages);
    bar->addPermanentWidget(plainLabel(tr("Current Page"), bar));
    auto *currentPage = new QLineEdit(bar);
    currentPage->setObjectName(QStringLiteral("currentpage"));
    currentPage->setFixedWidth(50);
    bar->addPermanentWidget(currentPage);
    m_shown = new ShownBook(m_textView, currentPage, totalPages, this);

    for (const WindowCommand *command : m_commands->placed(WindowCommand::StatusBar)) {
        auto *button = new DToolButton(bar);
        button->setDefaultAction(m_commands->action(command->objectName()));
        bar->addPermanentWidget(button);
    }
}

void MainWindow::openBooks(const QStringList &paths)
{
    m_library->openBooks(paths);
}

void MainWindow::setClock(std::function<QDateTime()> clock)
{
    m_modes->setClock(std::move(clock));
}

void MainWindow::editShortcuts()
{
    ShotcutSettings dialog(m_commands, this);
    // 0 is the editor's "OK": it has stored every row, and the stored sequences take effect.
    if (ModalSeam::execDialog(&dialog) == 0)
        m_commands->applyStoredKeys();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_toolbar && event->type() == QEvent::Show && !m_toolbarFitted) {
        m_toolbarFitted = true;
        fitToolbar(m_toolbar, minimumWidth());
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Escape) {
            setFocus(Qt::OtherFocusReason);
        } else if (watched == this && key == Qt::Key_Up) {
            m_textView->setTextCursor(m_textView->cursorForPosition(QPoint(0, 0)));
            for (int i = 0; i < 6; ++i)
                m_textView->moveCursor(QTextCursor::Up);
        } else if (watched == this && key == Qt::Key_Down) {
            // The window is taller than the view: the point lies below the visible lines.
            m_textView->setTextCursor(m_textView->cursorForPosition(QPoint(0, height())));
            for (int i = 0; i < 2; ++i)
                m_textView->moveCursor(QTextCursor::Down);
        }
    } else if (event->type() == QEvent::ContextMenu &&
               (watched == m_libraryPanel || watched == m_toolbar || watched == statusBar())) {
        ModalSeam::execMenu(m_modes->viewMenu(), QCursor::pos());
    }
    return DMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    using namespace ConfigKeys;
    ReaderConfig *config = ReaderConfig::Instance();
    // One write of the file for all of them, done when the batch ends, before the window goes.
    const ReaderConfig::Batch batch(config);
    config->setWindowSize(size());
    config->setValue(WindowGroup, State, int(windowState()));
    config->setValue(WindowGroup, SidebarState, m_libraryPanel->isVisible() ? 1 : 0);
    config->setValue(WindowGroup, SidebarWidth, m_libraryPanel->width());
    config->setValue(WindowGroup, ToolbarState, m_toolbar->isVisible() ? 1 : 0);
    config->setValue(WindowGroup, StatusbarState, statusBar()->isVisible() ? 1 : 0);
    m_statistics->windowClosed();
    m_sync->bookClosed(m_openBook);
    DMainWindow::closeEvent(event);
}
