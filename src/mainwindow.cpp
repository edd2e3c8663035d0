// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <DAboutDialog>
#include <DApplication>
#include <DTitlebar>
#include <DToolButton>

#include <cmath>

#include "application.h"
#include "bookbrowser.h"
#include "modalseam.h"
#include "readerconfig.h"
#include "textcontent.h"
#include "utils.h"
#include "windowcommands.h"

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

QString storedShortcut(const QString &name)
{
    if (name.isEmpty())
        return QString();
    return ReaderConfig::Instance()->value(ConfigKeys::ShotcutsGroup, name, QString()).toString();
}
} // namespace

MainWindow::MainWindow() : DMainWindow(nullptr)
{
    m_toolbar = new QToolBar(this);
    addToolBar(Qt::TopToolBarArea, m_toolbar);
    setStatusBar(new QStatusBar(this));
    m_libraryPanel = new QDockWidget(this);
    addDockWidget(Qt::LeftDockWidgetArea, m_libraryPanel);
    m_textView = new TextContent(this);
    setCentralWidget(m_textView);
    m_book = std::make_unique<BookBrowser>(QString());

    init_ui();
    init_shortcuts();
    init_data();
    init_others();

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

void MainWindow::init_ui()
{
    _initWindow();
    _initViewMenu();
    _initAboutDialog();
    _initTitlebar();
    _initToolbar();
    _initStatusbar();
    _initLibraryPanel();
    _initTextView();
    _initTrayIcon();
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

void MainWindow::_initViewMenu()
{
    ReaderConfig *config = ReaderConfig::Instance();
    m_viewMenu = new QMenu(this);
    connect(m_viewMenu, SIGNAL(aboutToShow()), this, SLOT(toolbar_menu_aboutToShow()));

    auto addEntry = [this](const QString &caption, const QString &name, QWidget *receiver,
                           bool checked) {
        QAction *action = m_viewMenu->addAction(caption, receiver, SLOT(setVisible(bool)));
        action->setObjectName(name);
        action->setCheckable(true);
        action->setChecked(checked);
    };
    addEntry(tr("ToolBar"), QStringLiteral("toolbar"), m_toolbar, config->toolbarState() != 0);
    addEntry(tr("StatusBar"), QStringLiteral("statusbar"), statusBar(),
             config->statusbarState() != 0);
    m_viewMenu->addSeparator();
    addEntry(tr("Library"), QStringLiteral("library"), m_libraryPanel, config->sidebarState() != 0);
}

void MainWindow::_initAboutDialog()
{
    DApplication *app = dtkApplication();
    if (!app)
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

void MainWindow::_initTitlebar()
{
    DTitlebar *bar = titlebar();
    bar->setAutoHideOnFullscreen(true);
    bar->setIcon(productIcon());
    // The title is the open book's name: never markup.
    for (QLabel *label : bar->findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    bar->setTitle(productName());

    for (const WindowCommand &command : windowCommands()) {
        if (command.bar != WindowCommand::TitleBar)
            continue;
        auto *button = new QToolButton(bar);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setText(tr(command.caption));
        button->setObjectName(command.objectName());
        button->setShortcut(command.defaultSequence());
        connect(button, SIGNAL(clicked()), this, command.slot);
        bar->addWidget(button, Qt::AlignRight);
    }

    auto *menu = new QMenu(bar);
    m_historyMenu = menu->addMenu(tr("Reading History"));
    connect(m_historyMenu, SIGNAL(aboutToShow()), this, SLOT(history_aboutToShow()));
    menu->addAction(tr("Bookmarks"), this, SLOT(show_bookmarks()));
    menu->addSeparator();
    menu->addAction(tr("Shotcuts"), this, SLOT(shotcut_settings()));
    menu->addSeparator();
    menu->addAction(tr("Instructions"), this, SLOT(view_instructions()));
    menu->addAction(tr("Feedback"), this, SLOT(send_feedback()));
    menu->addSeparator();
    bar->setMenu(menu);
}

// Gives an action the name, check state and key its command has, and puts it among the
// window's own actions where its key must work with the bar hidden.
QAction *MainWindow::_setUpCommand(QAction *action, const WindowCommand &command)
{
    action->setObjectName(command.objectName());
    action->setCheckable(command.checkable);
    action->setShortcut(command.defaultSequence());
    if (command.onWindow)
        addAction(action);
    return action;
}

QAction *MainWindow::_addToolbarCommand(const char *name)
{
    const WindowCommand *command = findWindowCommand(QLatin1String(name));
    Q_ASSERT(command && command->bar == WindowCommand::ToolBar);
    QAction *action = command->slot
                          ? m_toolbar->addAction(tr(command->caption), this, command->slot)
                          : m_toolbar->addAction(tr(command->caption));
    return _setUpCommand(action, *command);
}

void MainWindow::_initToolbar()
{
    ReaderConfig *config = ReaderConfig::Instance();
    QToolBar *bar = m_toolbar;
    bar->setWindowTitle(tr("ToolBar"));
    bar->setStyleSheet(QStringLiteral("QToolBar{border:none;}"));
    bar->setVisible(config->toolbarState() != 0);
    bar->installEventFilter(this);

    auto addLineEdit = [bar](const QString &name, int width) {
        auto *edit = new QLineEdit(bar);
        edit->setObjectName(name);
        edit->setFixedWidth(width);
        bar->addWidget(edit);
        return edit;
    };

    _addToolbarCommand("font");
    _addToolbarCommand("textcolor");
    bar->addSeparator();
    _addToolbarCommand("backgroundcolor");
    _addToolbarCommand("darkmode")->setChecked(config->darkMode());
    bar->addSeparator();

    bar->addWidget(plainLabel(tr("Line Space"), bar));
    auto *lineSpace = new QDoubleSpinBox(bar);
    lineSpace->setObjectName(QStringLiteral("linespace"));
    lineSpace->setFixedWidth(90);
    // DTK's round step buttons take about 60 pixels and would leave no room for the value;
    // the wheel and the arrow keys still step it.
    lineSpace->setButtonSymbols(QAbstractSpinBox::NoButtons);
    lineSpace->setRange(1.0, 3.0);
    lineSpace->setDecimals(2);
    lineSpace->setSingleStep(0.05);
    lineSpace->setValue(config->lineSpace());
    connect(lineSpace, SIGNAL(valueChanged(double)), this, SLOT(linespace_valueChanged(double)));
    bar->addWidget(lineSpace);
    bar->addSeparator();

    _addToolbarCommand("fullscreen");
    bar->addSeparator();

    _addToolbarCommand("autoscroll");
    addLineEdit(QStringLiteral("autoscroll_interval"), 50)->setText(QStringLiteral("500"));
    bar->addWidget(plainLabel(QStringLiteral("ms"), bar));
    bar->addSeparator();

    bar->addWidget(plainLabel(tr("Jump to Ratio"), bar));
    QLineEdit *ratio = addLineEdit(QStringLiteral("jumptoratio"), 50);
    ratio->setPlaceholderText(tr("Ratio"));
    connect(ratio, SIGNAL(returnPressed()), this, SLOT(jumptoratio_returnPressed()));
    bar->addWidget(plainLabel(QStringLiteral("%"), bar));
    bar->addSeparator();

    QLineEdit *find = addLineEdit(QStringLiteral("texttofind"), 100);
    find->setPlaceholderText(tr("Input to find"));
    connect(find, SIGNAL(returnPressed()), this, SLOT(_find_text_returnPressed()));
    _addToolbarCommand("findtext");
    bar->addSeparator();

    QLineEdit *search = addLineEdit(QStringLiteral("searchtext"), 150);
    search->setPlaceholderText(tr("Input to search"));
    connect(search, SIGNAL(returnPressed()), this, SLOT(web_search()));
    auto *searchButton = new DToolButton(bar);
    const WindowCommand &searchCommand = *findWindowCommand(QStringLiteral("search"));
    auto *searchAction = new QAction(tr(searchCommand.caption), bar);
    _setUpCommand(searchAction, searchCommand);
    searchButton->setDefaultAction(searchAction);
    searchButton->setPopupMode(QToolButton::DelayedPopup);
    connect(searchAction, SIGNAL(triggered()), this, searchCommand.slot);
    auto *engineMenu = new QMenu(searchButton);
    searchButton->setMenu(engineMenu);
    const QString engine = config->searchEngine();
    if (!engine.isEmpty())
        search->setPlaceholderText(engine);
    auto *engines = new QActionGroup(this);
    engines->setExclusive(true);
    connect(engines, SIGNAL(triggered(QAction *)), this, SLOT(search_engine_select(QAction *)));
    for (const QString &name : searchEngines()) {
        QAction *entry = engineMenu->addAction(name);
        entry->setCheckable(true);
        engines->addAction(entry);
        entry->setChecked(!engine.isEmpty() && engine == name);
    }
    bar->addWidget(searchButton);

    _addToolbarCommand("bosskey")->setVisible(false);

    const WindowCommand &bossKey = *findWindowCommand(QStringLiteral("bosskey_real"));
    auto *bossKeyReal = new QAction(this);
    connect(bossKeyReal, SIGNAL(triggered()), this, bossKey.slot);
    _setUpCommand(bossKeyReal, bossKey);
}

void MainWindow::_initStatusbar()
{
    QStatusBar *bar = statusBar();
    bar->setFixedHeight(30);
    bar->setStyleSheet(QStringLiteral("QStatusBar::item{border: 0px}"));
    bar->setVisible(ReaderConfig::Instance()->statusbarState() != 0);
    bar->installEventFilter(this);

    bar->addPermanentWidget(plainLabel(tr("Total Pages"), bar));
    m_totalPagesEdit = new QLineEdit(bar);
    m_totalPagesEdit->setObjectName(QStringLiteral("totalpages"));
    m_totalPagesEdit->setFixedWidth(50);
    m_totalPagesEdit->setReadOnly(true);
    m_totalPagesEdit->setFocusPolicy(Qt::NoFocus);
    bar->addPermanentWidget(m_totalPagesEdit);
    bar->addPermanentWidget(plainLabel(tr("Current Page"), bar));
    m_currentPageEdit = new QLineEdit(bar);
    m_currentPageEdit->setObjectName(QStringLiteral("currentpage"));
    m_currentPageEdit->setFixedWidth(50);
    connect(m_currentPageEdit, SIGNAL(returnPressed()), this,
            SLOT(current_page_edit_returnPressed()));
    bar->addPermanentWidget(m_currentPageEdit);

    for (const WindowCommand &command : windowCommands()) {
        if (command.bar != WindowCommand::StatusBar)
            continue;
        auto *button = new DToolButton(bar);
        auto *action = new QAction(tr(command.caption), button);
        button->setDefaultAction(action);
        connect(action, SIGNAL(triggered()), this, command.slot);
        _setUpCommand(action, command);
        bar->addPermanentWidget(button);
    }
}

void MainWindow::_initLibraryPanel()
{
    ReaderConfig *config = ReaderConfig::Instance();
    QDockWidget *panel = m_libraryPanel;
    panel->setWindowTitle(tr("Library"));
    panel->setFeatures(QDockWidget::DockWidgetVerticalTitleBar);
    panel->setMinimumWidth(150);
    panel->setMaximumWidth(500);
    int width = config
                    ->value(ConfigKeys::WindowGroup, ConfigKeys::SidebarWidth,
                            ConfigKeys::DefaultSidebarWidth)
                    .toInt();
    if (width == 0)
        width = panel->minimumSize().width();
    resizeDocks({panel}, {width}, Qt::Horizontal);
    panel->setVisible(config->sidebarState() != 0);
    panel->installEventFilter(this);
    panel->setContextMenuPolicy(Qt::CustomContextMenu);

    m_bookList = new QListWidget(panel);
    panel->setWidget(m_bookList);
    connect(m_bookList, SIGNAL(currentRowChanged(int)), this,
            SLOT(booklist_currentRowChanged(int)));
    m_bookList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_bookList, SIGNAL(customContextMenuRequested(const QPoint &)), this,
            SLOT(booklist_customContextMenuRequested(const QPoint &)));

    m_libraryMenu = new QMenu(m_bookList);
    m_libraryMenu->addAction(tr("Import File..."), this, SLOT(import_file()));
    m_libraryMenu->addAction(tr("Import Directory..."), this, SLOT(import_directory()));
    m_libraryMenu->addSeparator();
    m_libraryMenu->addAction(tr("Remove"), this, SLOT(remove_novel()));
}

void MainWindow::_initTextView()
{
    using namespace ConfigKeys;
    ReaderConfig *config = ReaderConfig::Instance();
    m_textView->setFontFamily(
        config->value(ReadingGroup, FontFamily, DefaultFontFamily).toString());
    m_textView->setFontPointSize(config->value(ReadingGroup, FontSize, DefaultFontSize).toDouble());
    m_textView->setTextColor(config->textColor());
    m_textView->setBackgroundColor(config->backgroundColor());
    m_textView->setLineSpacing(config->lineSpace());
    m_textView->setCharSpacing(
        config->value(ReadingGroup, CharacterSpace, DefaultCharacterSpace).toDouble());
    m_textView->setParagraphSpaceing(
        config->value(ReadingGroup, ParagraphSpace, DefaultParagraphSpace).toInt());
    m_textView->setRemoveEmptyLine(
        config->value(ReadingGroup, RemoveEmptyLine, DefaultRemoveEmptyLine).toBool());
    m_textView->setDarkMode(config->darkMode());
}

void MainWindow::_initTrayIcon()
{
    m_trayIcon = new QSystemTrayIcon(productIcon(), this);
    connect(m_trayIcon, SIGNAL(activated(QSystemTrayIcon::ActivationReason)), this,
            SLOT(tray_icon_activated(QSystemTrayIcon::ActivationReason)));
    m_trayIcon->setToolTip(productName());
    m_trayIcon->setVisible(true);
}

void MainWindow::init_shortcuts()
{
    for (QToolButton *button : titlebar()->findChildren<QToolButton *>()) {
        const QString value = storedShortcut(button->objectName());
        if (!value.isEmpty())
            button->setShortcut(QKeySequence(value, QKeySequence::NativeText));
    }
    for (QWidget *bar : {static_cast<QWidget *>(m_toolbar), static_cast<QWidget *>(statusBar())}) {
        for (QToolButton *button : bar->findChildren<QToolButton *>()) {
            // Buttons without a default action (the tool bar's extension button) hold no command.
            if (QAction *action = button->defaultAction())
                _applyStoredShortcut(action);
        }
    }
}

void MainWindow::_applyStoredShortcut(QAction *action)
{
    const QString value = storedShortcut(action->objectName());
    if (value.isEmpty())
        return;
    const QKeySequence sequence(value, QKeySequence::NativeText);
    // The boss key lives on the window, so that it works with every bar hidden.
    if (action->objectName() == QLatin1String("bosskey")) {
        if (auto *real = findChild<QAction *>(QStringLiteral("bosskey_real")))
            real->setShortcut(sequence);
    } else {
        action->setShortcut(sequence);
    }
}

void MainWindow::init_data()
{
    ReaderConfig *config = ReaderConfig::Instance();
    const QStringList keys = config->childKeys(ConfigKeys::LibraryGroup);
    if (keys.isEmpty())
        return;
    const QString current = config->currentBook();
    for (const QString &key : keys) {
        const QString path = config->value(ConfigKeys::LibraryGroup, key, QString()).toString();
        if (path.isEmpty())
            continue;
        auto *row = new QListWidgetItem(ReaderConfig::fromKey(key));
        row->setData(Qt::UserRole, path);
        row->setSizeHint(QSize(100, 30));
        m_bookList->addItem(row);
    }
    if (current.isEmpty())
        return;
    const QList<QListWidgetItem *> rows = m_bookList->findItems(current, Qt::MatchExactly);
    if (!rows.isEmpty())
        m_bookList->setCurrentItem(rows.first());
}

void MainWindow::init_others()
{
    m_autoscrollTimer = new QTimer(this);
    connect(m_autoscrollTimer, SIGNAL(timeout()), this, SLOT(autoscroll_timer_timeout()));
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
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
        ModalSeam::execMenu(m_viewMenu, QCursor::pos());
    }
    return DMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    using namespace ConfigKeys;
    ReaderConfig *config = ReaderConfig::Instance();
    config->setWindowSize(size());
    config->setValue(WindowGroup, State, int(windowState()));
    config->setValue(WindowGroup, SidebarState, m_libraryPanel->isVisible() ? 1 : 0);
    config->setValue(WindowGroup, SidebarWidth, m_libraryPanel->width());
    config->setValue(WindowGroup, ToolbarState, m_toolbar->isVisible() ? 1 : 0);
    config->setValue(WindowGroup, StatusbarState, statusBar()->isVisible() ? 1 : 0);
    DMainWindow::closeEvent(event);
}

// ---- Library panel ----

void MainWindow::library_clicked()
{
    m_libraryPanel->setVisible(!m_libraryPanel->isVisible());
}

void MainWindow::import_file()
{
    // File import comes with the library commands.
}

void MainWindow::import_directory()
{
    // Directory import comes with the library commands.
}

void MainWindow::remove_novel()
{
    // Removal comes with the library commands.
}

void MainWindow::booklist_customContextMenuRequested(const QPoint &pos)
{
    const QString remove = tr("Remove");
    for (QAction *action : m_libraryMenu->findChildren<QAction *>()) {
        if (action->text() == remove) {
            action->setVisible(m_bookList->itemAt(pos) != nullptr);
            break;
        }
    }
    ModalSeam::execMenu(m_libraryMenu, QCursor::pos());
}

void MainWindow::booklist_currentRowChanged(int currentRow)
{
    QListWidgetItem *row = m_bookList->item(currentRow);
    if (!row)
        return;
    const QString name = row->text();
    const QString path = row->data(Qt::UserRole).toString();
    ReaderConfig::Instance()->setCurrentBook(name);

    // The old book goes before the new one is made, so only one is ever open.
    m_book.reset();
    m_book = std::make_unique<BookBrowser>(QString());
    titlebar()->setTitle(m_book->bookName);

    if (m_book->textCodec) {
        _showCurrentPage();
        m_totalPagesEdit->setText(QString::number(m_book->pageTitles.size()));
        return;
    }
    // Not modal-blocking: the window goes on, and the box closes itself.
    auto *box = new QMessageBox(QMessageBox::Information, tr("File not found"),
                                tr("The following file was not found:\n%1").arg(path),
                                QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("filenotfound"));
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// ---- Pages, find and bookmarks ----

void MainWindow::_showCurrentPage()
{
    m_textView->setText(m_book->pageContent(m_book->currentPage));
    m_currentPageEdit->setText(QString::number(m_book->currentPage + 1));
}

void MainWindow::add_bookmark()
{
    if (m_bookList->currentRow() == -1)
        return;
    ReaderConfig::Instance()->addBookmark(m_book->bookName, m_book->currentPage,
                                          m_book->pageTitle(m_book->currentPage));
}

void MainWindow::show_bookmarks()
{
    // The bookmark list dialog is not part of this window yet.
}

void MainWindow::view_contents()
{
    // The contents dialog is not part of this window yet.
}

void MainWindow::previous_page_pressed()
{
    if (m_bookList->currentRow() != -1 && m_book->movePrevious())
        _showCurrentPage();
}

void MainWindow::next_page_pressed()
{
    if (m_bookList->currentRow() != -1 && m_book->moveNext())
        _showCurrentPage();
}

void MainWindow::next_screen_pressed()
{
    if (m_textView->textCursor().atEnd()) {
        next_page_pressed();
        return;
    }
    // Below the visible area: the view scrolls by about its height, keeping a few lines.
    m_textView->setTextCursor(
        m_textView->cursorForPosition(QPoint(0, 2 * m_textView->height() - 60)));
}

void MainWindow::current_page_edit_returnPressed()
{
    setFocus(Qt::OtherFocusReason);
    if (m_bookList->currentRow() == -1)
        return;
    bool ok = false;
    const int number = m_currentPageEdit->text().trimmed().toInt(&ok, 10);
    if (!ok)
        return;
    // number - 1 is only formed for page numbers that can exist.
    if (number >= 1 && m_book->moveToPage(number - 1))
        m_textView->setText(m_book->pageContent(m_book->currentPage));
    else
        m_currentPageEdit->setText(QString::number(m_book->currentPage + 1));
}

void MainWindow::jumptoratio_returnPressed()
{
    setFocus(Qt::OtherFocusReason);
    QLineEdit *edit = _toolbarEdit(QStringLiteral("jumptoratio"));
    if (!edit)
        return;
    bool ok = false;
    const float ratio = edit->text().trimmed().toFloat(&ok);
    // "nan" and "inf" parse as numbers but are no position in a book.
    if (!ok || !std::isfinite(ratio))
        return;
    m_book->moveToRatio(ratio / 100);
    _showCurrentPage();
}

void MainWindow::_find_text_returnPressed()
{
    // Find in the page comes with the navigation commands.
}

// ---- Appearance ----

void MainWindow::select_font()
{
    // The font dialog comes with the appearance commands.
}

void MainWindow::select_text_color()
{
    // The colour dialog comes with the appearance commands.
}

void MainWindow::select_background_color()
{
    // The colour dialog comes with the appearance commands.
}

void MainWindow::show_dark_mode()
{
    auto *action = m_toolbar->findChild<QAction *>(QStringLiteral("darkmode"));
    if (!action)
        return;
    m_textView->setDarkMode(action->isChecked());
    ReaderConfig::Instance()->setValue(ConfigKeys::ReadingGroup, ConfigKeys::DarkMode,
                                       action->isChecked());
}

void MainWindow::linespace_valueChanged(double value)
{
    m_textView->setLineSpacing(value);
    ReaderConfig::Instance()->setValue(ConfigKeys::ReadingGroup, ConfigKeys::LineSpace, value);
}

// ---- Auto scrolling ----

void MainWindow::set_auto_scrolling()
{
    // Auto scrolling is not part of this window yet; its timer is in place.
}

void MainWindow::autoscroll_timer_timeout()
{
    // Auto scrolling is not part of this window yet.
}

void MainWindow::autoscroll_wait_restart()
{
    // Auto scrolling is not part of this window yet.
}

void MainWindow::shotcut_settings()
{
    // The shortcut editor dialog is not part of this window yet.
}

// ---- Full screen, view menu and tray ----

void MainWindow::show_full_screen()
{
    if (isFullScreen()) {
        showNormal();
        restoreState(m_savedLayout);
        setWindowState(Qt::WindowStates(m_savedWindowState));
        m_toolbar->setVisible(_viewMenuAction(QStringLiteral("toolbar"))->isChecked());
        statusBar()->setVisible(_viewMenuAction(QStringLiteral("statusbar"))->isChecked());
        m_libraryPanel->setVisible(_viewMenuAction(QStringLiteral("library"))->isChecked());
    } else {
        m_savedLayout = saveState();
        m_savedWindowState = int(windowState());
        showFullScreen();
        m_libraryPanel->hide();
        m_toolbar->hide();
        statusBar()->hide();
    }
    setFocus(Qt::OtherFocusReason);
}

void MainWindow::toolbar_menu_aboutToShow()
{
    _viewMenuAction(QStringLiteral("toolbar"))->setChecked(m_toolbar->isVisible());
    _viewMenuAction(QStringLiteral("statusbar"))->setChecked(statusBar()->isVisible());
    _viewMenuAction(QStringLiteral("library"))->setChecked(m_libraryPanel->isVisible());
}

void MainWindow::tray_icon_activated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::DoubleClick) {
        _toggleWindowVisible();
    } else if (reason == QSystemTrayIcon::Trigger) {
        const QDateTime now = QDateTime::currentDateTime();
        if (!m_lastTrayClick.isNull() && now < m_lastTrayClick.addMSecs(300))
            _toggleWindowVisible();
        m_lastTrayClick = now;
    }
}

void MainWindow::_toggleWindowVisible()
{
    setVisible(!isVisible());
}

QAction *MainWindow::_viewMenuAction(const QString &name) const
{
    return m_viewMenu->findChild<QAction *>(name);
}

QLineEdit *MainWindow::_toolbarEdit(const QString &name) const
{
    return m_toolbar->findChild<QLineEdit *>(name);
}

// ---- Reading history ----

void MainWindow::history_aboutToShow()
{
    // The reading history menu is filled by the history commands.
}

void MainWindow::history_item_triggered()
{
    // The reading history menu is filled by the history commands.
}

void MainWindow::clear_history()
{
    // The reading history menu is filled by the history commands.
}

// ---- Web search and help ----

void MainWindow::web_search()
{
    QLineEdit *edit = _toolbarEdit(QStringLiteral("searchtext"));
    if (!edit)
        return;
    const QString text = edit->text().trimmed();
    if (text.isEmpty())
        return;
    // Read at each search: the engine menu may have changed it since the last one.
    startWebSearch(text, ReaderConfig::Instance()->searchEngine());
}

void MainWindow::search_engine_select(QAction *action)
{
    if (!action)
        return;
    if (QLineEdit *edit = _toolbarEdit(QStringLiteral("searchtext")))
        edit->setPlaceholderText(action->text());
    ReaderConfig::Instance()->setValue(ConfigKeys::WebGroup, ConfigKeys::SearchEngine,
                                       action->text());
}

void MainWindow::view_instructions()
{
    // The address is found at run time, so a translation cannot key on it: it translates this
    // fixed text instead, and left untranslated the instructions are the product's web page.
    //: The instructions page in this language: a full address, or one relative to the product's
    //: web page, such as "#zh" for the Chinese half of the user guide that ships with the program.
    //: Leave it untranslated to open the web page itself.
    static const char *const instructions = QT_TR_NOOP("instructions-address");
    const QString translated = tr(instructions);
    QUrl address(Application::homePageUrl(), QUrl::TolerantMode);
    if (translated != QLatin1String(instructions))
        address = address.resolved(QUrl(translated, QUrl::TolerantMode));
    QDesktopServices::openUrl(address);
}

void MainWindow::send_feedback()
{
    QDesktopServices::openUrl(QUrl(Application::homePageUrl(), QUrl::TolerantMode));
}
