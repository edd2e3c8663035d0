// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/window/mainwindow.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QDockWidget>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QStatusBar>
#include <QTextCodec>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <DAboutDialog>
#include <DApplication>
#include <DTitlebar>
#include <DToolButton>

#include <algorithm>
#include <cmath>

#include "app/application.h"
#include "gui/reading/autoscroller.h"
#include "core/book/bookbrowser.h"
#include "core/book/readingsession.h"
#include "gui/dialogs/bookcontents.h"
#include "gui/dialogs/bookmarks.h"
#include "gui/dialogs/booksearch.h"
#include "core/script/chineseconverter.h"
#include "gui/dialogs/modalseam.h"
#include "core/settings/readerconfig.h"
#include "gui/reading/readingplace.h"
#include "gui/dialogs/shotcutsettings.h"
#include "gui/reading/textcontent.h"
#include "core/encoding/bookencoding.h"
#include "core/chapters/headingrules.h"
#include "core/web/webengines.h"
#include "gui/window/readinghistory.h"
#include "gui/window/windowhider.h"
#include "gui/window/windowcommands.h"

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
    // The current book is paged on a thread of its own while the window is built; the book
    // made after init_ui takes the pages from there. Nothing before it uses the book.
    ReadingSession::preparePaging();
    m_hider = new WindowHider(this);
    m_toolbar = new QToolBar(this);
    addToolBar(Qt::TopToolBarArea, m_toolbar);
    setStatusBar(new QStatusBar(this));
    m_libraryPanel = new QDockWidget(this);
    addDockWidget(Qt::LeftDockWidgetArea, m_libraryPanel);
    m_textView = new TextContent(this);
    setCentralWidget(m_textView);

    init_ui();
    init_shortcuts();
    m_book = ReadingSession::open(QString());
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
    _initReadingAids();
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

    _addToolbarCommand("font");
    _addToolbarCommand("textcolor");
    bar->addSeparator();
    _addToolbarCommand("backgroundcolor");
    _addToolbarCommand("darkmode")->setChecked(config->darkMode());
    bar->addSeparator();

    addLabel(tr("Line Space"));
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
    addLabel(QStringLiteral("ms"));
    bar->addSeparator();

    addLabel(tr("Jump to Ratio"));
    QLineEdit *ratio = addLineEdit(QStringLiteral("jumptoratio"), 50);
    ratio->setPlaceholderText(tr("Ratio"));
    connect(ratio, SIGNAL(returnPressed()), this, SLOT(jumptoratio_returnPressed()));
    addLabel(QStringLiteral("%"));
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
    connect(bossKeyReal, &QAction::triggered, m_hider, &WindowHider::hideReader);
    _setUpCommand(bossKeyReal, bossKey);

    fitToolbar(bar, minimumWidth());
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
    m_libraryMenu->addSeparator();
    // The data of an entry is what the settings store for it; nothing for the automatic choice.
    QList<QPair<QString, QString>> encodings{{tr("Automatic"), QString()}};
    for (const QString &encoding : chosenEncodings())
        encodings.append({encoding, encoding});
    m_encodingMenu = _addChoiceMenu(tr("Text Encoding"), QStringLiteral("encodingmenu"),
                                    SLOT(encodingmenu_triggered(QAction *)), encodings);
    m_headingsMenu = _addChoiceMenu(tr("Chapter Headings"), QStringLiteral("headingsmenu"),
                                    SLOT(headingsmenu_triggered(QAction *)),
                                    {{tr("Standard"), ConfigKeys::StandardHeadings},
                                     {tr("With labels"), ConfigKeys::LabelledHeadings}});
}

// A submenu of the library menu whose entries exclude each other; an entry is named after the
// menu and its stored value ("encodingmenu_GBK", "encodingmenu_" for the automatic choice).
QMenu *MainWindow::_addChoiceMenu(const QString &title, const QString &name, const char *slot,
                                  const QList<QPair<QString, QString>> &entries)
{
    QMenu *menu = m_libraryMenu->addMenu(title);
    menu->setObjectName(name);
    auto *group = new QActionGroup(menu);
    group->setExclusive(true);
    connect(group, SIGNAL(triggered(QAction *)), this, slot);
    for (const auto &entry : entries) {
        QAction *action = menu->addAction(entry.first);
        action->setObjectName(name + QLatin1Char('_') + entry.second);
        action->setCheckable(true);
        action->setData(entry.second);
        group->addAction(action);
    }
    return menu;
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
            button->setShortcut(storedKeySequence(value));
    }
    for (QWidget *bar : {static_cast<QWidget *>(m_toolbar), static_cast<QWidget *>(statusBar())}) {
        for (QToolButton *button : bar->findChildren<QToolButton *>()) {
            // Buttons without a default action (the tool bar's extension button) hold no command.
            if (QAction *action = button->defaultAction())
                _applyStoredShortcut(action);
        }
    }
    // Entries of the title bar's menu keep their keys on the window's own actions.
    for (const WindowCommand &command : windowCommands()) {
        if (command.bar != WindowCommand::TitleMenu)
            continue;
        if (auto *action = findChild<QAction *>(command.objectName()))
            _applyStoredShortcut(action);
    }
}

void MainWindow::_applyStoredShortcut(QAction *action)
{
    const QString value = storedShortcut(action->objectName());
    if (value.isEmpty())
        return;
    const QKeySequence sequence = storedKeySequence(value);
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
    const QStringList keys = config->allKeys(ConfigKeys::LibraryGroup);
    if (keys.isEmpty())
        return;
    const QString current = config->currentBook();
    for (const QString &key : keys) {
        const QString path = config->value(ConfigKeys::LibraryGroup, key, QString()).toString();
        if (path.isEmpty())
            continue;
        auto *row = new QListWidgetItem(key);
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
    m_autoScroller = new AutoScroller(this);
    connect(m_autoScroller->stepTimer(), SIGNAL(timeout()), this, SLOT(autoscroll_timer_timeout()));
    // One pause timer rather than a single-shot call per pause: a new pause replaces the one
    // pending, and a test can fire it.
    connect(m_autoScroller->pauseTimer(), SIGNAL(timeout()), this, SLOT(autoscroll_wait_restart()));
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
    // One write of the file for all of them, done when the batch ends, before the window goes.
    const ReaderConfig::Batch batch(config);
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
    const QStringList paths = ModalSeam::openFileNames(
        this, tr("Select Files"), QStringLiteral("."), QStringLiteral("Text Files (*.txt)"));
    if (paths.isEmpty())
        return;
    _importBooks(paths);
    _makeLastRowCurrent();
}

void MainWindow::import_directory()
{
    const QString chosen =
        ModalSeam::existingDirectory(this, tr("Select Directory"), QStringLiteral("."));
    if (chosen.isEmpty())
        return;
    // Only the files directly inside, in name order ignoring case; the pattern ignores case too,
    // so books saved as NAME.TXT come along.
    QDir dir(chosen);
    dir.setFilter(QDir::Files);
    dir.setNameFilters({QStringLiteral("*.txt")});
    QStringList paths;
    for (const QFileInfo &entry : dir.entryInfoList())
        paths.append(entry.absoluteFilePath());
    _importBooks(paths);
    _makeLastRowCurrent();
}

void MainWindow::remove_novel()
{
    QListWidgetItem *row = m_bookList->currentItem();
    if (!row)
        return;
    if (ModalSeam::question(this, tr("Remove Confirm"),
                            tr("You are going to remove this item, continue?")) != QMessageBox::Yes)
        return;
    // A second row of the same name (the same book imported twice) still opens through the
    // entry, so the entry goes with the last such row. Position, bookmarks and history stay
    // for a later import.
    if (m_bookList->findItems(row->text(), Qt::MatchExactly).size() == 1)
        ReaderConfig::Instance()->removeKey(ConfigKeys::LibraryGroup, row->text());
    // The neighbour is made current, and opened, before the row is taken out; taking out the
    // current row first would let the list choose a row by itself.
    const int removed = m_bookList->currentRow();
    if (removed > 0)
        m_bookList->setCurrentRow(removed - 1);
    else if (m_bookList->count() > 1)
        m_bookList->setCurrentRow(1);
    delete m_bookList->takeItem(removed);
}

void MainWindow::booklist_customContextMenuRequested(const QPoint &pos)
{
    QListWidgetItem *row = m_bookList->itemAt(pos);
    const QString remove = tr("Remove");
    for (QAction *action : m_libraryMenu->findChildren<QAction *>()) {
        if (action->text() == remove) {
            action->setVisible(row != nullptr);
            break;
        }
    }
    m_menuBook = row ? row->text() : QString();
    m_encodingMenu->menuAction()->setVisible(row != nullptr);
    m_headingsMenu->menuAction()->setVisible(row != nullptr);
    if (row)
        _checkBookChoices(m_menuBook);
    ModalSeam::execMenu(m_libraryMenu, QCursor::pos());
}

// Checks the book's stored encoding (an unknown one reads as the automatic choice) and the rule
// its pages are found by: the open book's, else the stored one. A book without a stored rule
// that has a reading position keeps the standard rule; one without either has its rule decided
// when it opens, and neither entry is checked.
void MainWindow::_checkBookChoices(const QString &name)
{
    ReaderConfig *config = ReaderConfig::Instance();
    const QString encoding = config->bookEncoding(name);
    const QList<QAction *> encodings = m_encodingMenu->actions();
    const bool known = std::any_of(encodings.cbegin(), encodings.cend(), [&](QAction *action) {
        return action->data().toString() == encoding;
    });
    for (QAction *action : encodings)
        action->setChecked(action->data().toString() == (known ? encoding : QString()));

    QString rule = config->bookHeadings(name);
    if (m_book && m_book->bookName == name && m_book->textCodec)
        rule = m_book->headingRule == HeadingRule::Labels ? ConfigKeys::LabelledHeadings
                                                          : ConfigKeys::StandardHeadings;
    else if (rule != ConfigKeys::LabelledHeadings && config->hasBookPosition(name))
        rule = ConfigKeys::StandardHeadings;
    for (QAction *action : m_headingsMenu->actions())
        action->setChecked(action->data().toString() == rule);
}

void MainWindow::encodingmenu_triggered(QAction *action)
{
    const QString book = m_menuBook;
    const QString encoding = action->data().toString();
    ReaderConfig *config = ReaderConfig::Instance();
    if (book.isEmpty() || config->bookEncoding(book) == encoding)
        return;
    _repageBook(book, [&] { config->setBookEncoding(book, encoding); });
}

void MainWindow::headingsmenu_triggered(QAction *action)
{
    const QString book = m_menuBook;
    const QString rule = action->data().toString();
    ReaderConfig *config = ReaderConfig::Instance();
    if (book.isEmpty() || config->bookHeadings(book) == rule)
        return;
    _repageBook(book, [&] { config->setBookHeadings(book, rule); });
}

// Pages the book again after a choice is stored. Its reading position and its bookmarks move
// to the page that holds the byte where their page began, so they keep pointing at the text
// they pointed at; a bookmark keeps its time under its new key. The open book is shown again.
void MainWindow::_repageBook(const QString &name, const std::function<void()> &storeChoice)
{
    const bool open = m_book && m_book->bookName == name;
    std::unique_ptr<BookBrowser> closed;
    if (!open)
        closed = ReadingSession::open(name);
    const BookBrowser &before = open ? *m_book : *closed;
    storeChoice();
    auto after = ReadingSession::open(name);
    const auto carried = [&before, &after](int page) {
        if (page < 0 || page >= before.pagePositions.size())
            return -1;
        return after->pageAtByte(before.pagePositions.at(page));
    };

    const int page = carried(before.currentPage);
    if (page >= 0 && page != after->currentPage)
        after->moveToPage(page);

    ReaderConfig *config = ReaderConfig::Instance();
    const QStringList library = config->allKeys(ConfigKeys::LibraryGroup);
    QList<QPair<QString, QString>> moves; // old key, new key
    for (const QString &key : config->allKeys(ConfigKeys::BookmarkGroup)) {
        const Bookmarks::Key bookmark = Bookmarks::parseKey(key, library);
        bool ok = false;
        const int moved = carried(bookmark.pageIndex.toInt(&ok, 10));
        if (!bookmark.readable || bookmark.bookName != name || !ok || moved < 0)
            continue;
        const QString movedKey = ReaderConfig::bookmarkKey(name, moved, after->pageTitle(moved));
        if (movedKey != key)
            moves.append({key, movedKey});
    }
    // All are read before any is written: a bookmark may move to where another one was.
    QList<QVariant> stamps;
    for (const auto &move : qAsConst(moves)) {
        stamps.append(config->value(ConfigKeys::BookmarkGroup, move.first));
        config->removeKey(ConfigKeys::BookmarkGroup, move.first);
    }
    for (int i = 0; i < moves.size(); ++i)
        config->setValue(ConfigKeys::BookmarkGroup, moves.at(i).second, stamps.at(i));

    if (!open)
        return;
    m_book = std::move(after);
    if (m_book->textCodec) {
        _showCurrentPage();
        m_totalPagesEdit->setText(QString::number(m_book->pageTitles.size()));
    }
    // The search panel searches the book as it is paged now.
    if (m_bookSearch)
        m_bookSearch->setBook(_searchSource());
}

// A row for each path, whatever the library makes of it (a typed name of no file), so that the
// user sees what was chosen; such a row is gone at the next start. The library takes them all
// in one write of the settings file.
void MainWindow::_importBooks(const QStringList &paths)
{
    for (const QString &path : paths)
        _appendBookRow(QFileInfo(path).baseName(), path);
    ReaderConfig::Instance()->addBooks(paths);
}

void MainWindow::_appendBookRow(const QString &name, const QString &path)
{
    auto *row = new QListWidgetItem(name);
    row->setData(Qt::UserRole, path);
    row->setSizeHint(QSize(100, 30));
    m_bookList->addItem(row);
}

void MainWindow::openBooks(const QStringList &paths)
{
    QListWidgetItem *last = nullptr;
    for (const QString &given : paths) {
        const QFileInfo info(given);
        if (!info.isFile()) {
            _reportMissingFile(given);
            continue;
        }
        const QString path = info.absoluteFilePath();
        // Opened again from the file manager, a book already listed under this path keeps its
        // one row instead of gaining another each time.
        last = nullptr;
        for (QListWidgetItem *row : m_bookList->findItems(info.baseName(), Qt::MatchExactly)) {
            if (row->data(Qt::UserRole).toString() == path)
                last = row;
        }
        if (!last) {
            _importBooks({path});
            last = m_bookList->item(m_bookList->count() - 1);
        }
    }
    if (last)
        m_bookList->setCurrentItem(last);
}

// Opens the last row, unless it is current already.
void MainWindow::_makeLastRowCurrent()
{
    if (m_bookList->count() > 0)
        m_bookList->setCurrentRow(m_bookList->count() - 1);
}

void MainWindow::booklist_currentRowChanged(int currentRow)
{
    QListWidgetItem *row = m_bookList->item(currentRow);
    if (!row)
        return;
    const QString name = row->text();
    const QString path = row->data(Qt::UserRole).toString();
    ReaderConfig::Instance()->setCurrentBook(name);

    // The old book goes before the new one is made, so only one is ever open. The book open
    // already stays when it is the very one a new object would page (at start, the book the
    // window opened first is the current book's row): same name, file, size and time.
    if (!m_book || !ReadingSession::reopen(*m_book)) {
        m_book.reset();
        m_book = ReadingSession::open(QString());
    }
    titlebar()->setTitle(m_book->bookName);

    if (m_book->textCodec) {
        _showCurrentPage();
        m_totalPagesEdit->setText(QString::number(m_book->pageTitles.size()));
        return;
    }
    _reportMissingFile(path);
}

void MainWindow::_reportMissingFile(const QString &path)
{
    // Not modal-blocking: the window goes on, and the box closes itself.
    auto *box = new QMessageBox(QMessageBox::Information, tr("File not found"),
                                tr("The following file was not found:\n%1").arg(path),
                                QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("filenotfound"));
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    _takeBossKey(box);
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
    // Only a page the book has can be marked: past the end of a book that shrank, or in a book
    // whose file was not found, there is no page, and the bookmark could never be opened.
    if (m_book->pageTitle(m_book->currentPage).isEmpty())
        return;
    ReaderConfig::Instance()->addBookmark(m_book->bookName, m_book->currentPage,
                                          m_book->pageTitle(m_book->currentPage));
}

void MainWindow::show_bookmarks()
{
    Bookmarks dialog(this);
    if (ModalSeam::execDialog(&dialog) != 1)
        return;
    // The dialog has stored the bookmark's book as the current book, at the bookmarked page.
    ReaderConfig *config = ReaderConfig::Instance();
    const QString current = config->currentBook();
    if (m_book->bookName == current) {
        // A page the book cannot go to (it shrank, or its file is gone) leaves the reader where
        // it is, and so the stored position too.
        if (!m_book->moveToPage(config->bookPosition(current)))
            config->setBookPosition(current, m_book->currentPage);
        _showCurrentPage();
        return;
    }
    const QList<QListWidgetItem *> rows = m_bookList->findItems(current, Qt::MatchExactly);
    if (!rows.isEmpty())
        m_bookList->setCurrentItem(rows.first());
}

void MainWindow::view_contents()
{
    if (m_bookList->currentRow() == -1)
        return;
    // An accepted dialog has moved the book itself.
    BookContents dialog(m_book.get(), this);
    if (ModalSeam::execDialog(&dialog) == 1)
        _showCurrentPage();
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
    // A page is laid out a piece at a time while the event loop runs, and a point below the
    // part laid out so far would hit the end of the page: the layout is finished first.
    m_textView->document()->documentLayout()->documentSize();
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
    // A book that could not be opened has no page to show again: the view and the boxes keep
    // what they show (nothing, in an empty library).
    if (!m_book->textCodec)
        return;
    m_book->moveToRatio(ratio / 100);
    _showCurrentPage();
}

void MainWindow::_find_text_returnPressed()
{
    // The box must be seen to be typed in, also when the bar was hidden or in full screen.
    m_toolbar->show();
    QLineEdit *edit = _toolbarEdit(QStringLiteral("texttofind"));
    if (!edit)
        return;
    edit->setFocus(Qt::OtherFocusReason);
    const QString text = edit->text().trimmed();
    if (text.isEmpty())
        return;
    // Forward from the cursor, ignoring case; a match is selected, so the next search starts
    // after it. No wrapping: past the last match nothing happens.
    m_textView->find(text);
}

// ---- Appearance ----

void MainWindow::select_font()
{
    bool ok = false;
    const QFont font = ModalSeam::font(&ok, m_textView->font(), this);
    if (!ok)
        return;
    // The page shows the whole font at once; only its family and size outlive the session.
    m_textView->setFont(font);
    ReaderConfig *config = ReaderConfig::Instance();
    config->setValue(ConfigKeys::ReadingGroup, ConfigKeys::FontFamily, font.family());
    config->setValue(ConfigKeys::ReadingGroup, ConfigKeys::FontSize, font.pointSizeF());
}

void MainWindow::select_text_color()
{
    const QColor color = ModalSeam::color(m_textView->textColor(), this);
    if (!color.isValid())
        return;
    m_textView->setTextColor(color);
    ReaderConfig::Instance()->setTextColor(color);
}

void MainWindow::select_background_color()
{
    const QColor color = ModalSeam::color(m_textView->backgroundColor(), this);
    if (!color.isValid())
        return;
    m_textView->setBackgroundColor(color);
    ReaderConfig::Instance()->setBackgroundColor(color);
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
    // The box steps by adding 0.05 in binary, which drifts (1.1 + 0.05 is 1.1500000000000001);
    // the spacing is the two-decimal value the box shows.
    const double spacing = std::round(value * 100.0) / 100.0;
    m_textView->setLineSpacing(spacing);
    ReaderConfig::Instance()->setValue(ConfigKeys::ReadingGroup, ConfigKeys::LineSpace, spacing);
}

// ---- Auto scrolling ----

void MainWindow::set_auto_scrolling()
{
    // The action has toggled its check mark already. Switching off always stops.
    QAction *action = _autoscrollAction();
    if (!action || !action->isChecked()) {
        m_autoScroller->stop();
        return;
    }
    // No page shown yet: nothing to scroll, though the check mark stays.
    if (m_textView->text().isNull())
        return;
    int interval = AutoScroller::DefaultInterval;
    if (QLineEdit *box = _toolbarEdit(QStringLiteral("autoscroll_interval"))) {
        bool valid = false;
        interval = AutoScroller::intervalFromText(box->text(), &valid);
        if (!valid)
            box->setText(QString::number(AutoScroller::DefaultInterval));
    }
    _autoscrollFromViewBottom();
    m_autoScroller->start(interval);
}

void MainWindow::autoscroll_timer_timeout()
{
    const QTextCursor cursor = m_textView->textCursor();
    if (cursor.atEnd())
        m_autoScroller->pause(AutoScroller::PageEndPause);
    else if (cursor.atStart())
        m_autoScroller->pause(AutoScroller::PageTopPause);
    else
        _autoscrollStepDown();
}

// One line down. On the last line there is no line below and the cursor would stay put for
// ever, short of the end: it goes to the end of the page instead, where the next step pauses.
void MainWindow::_autoscrollStepDown()
{
    const int from = m_textView->textCursor().position();
    m_textView->moveCursor(QTextCursor::Down);
    if (m_textView->textCursor().position() == from)
        m_textView->moveCursor(QTextCursor::End);
}

void MainWindow::autoscroll_wait_restart()
{
    // Switched off during the pause: it stays off.
    QAction *action = _autoscrollAction();
    if (!action || !action->isChecked())
        return;
    const QTextCursor cursor = m_textView->textCursor();
    if (cursor.atEnd())
        next_page_pressed(); // on the last page this fails, and the pause comes round again
    else if (cursor.atStart())
        _autoscrollFromViewBottom();
    m_autoScroller->resume();
}

QAction *MainWindow::_autoscrollAction() const
{
    return m_toolbar->findChild<QAction *>(QStringLiteral("autoscroll"));
}

// Puts the cursor on the last line the view shows, so that the next step down scrolls at once.
// On a page shorter than the view, or scrolled to its end, that is the end of the page.
void MainWindow::_autoscrollFromViewBottom()
{
    m_textView->setTextCursor(m_textView->cursorForPosition(QPoint(0, m_textView->height())));
}

void MainWindow::shotcut_settings()
{
    ShotcutSettings dialog(this);
    // 0 is the editor's "OK": it has stored every row, and the stored sequences take effect.
    if (ModalSeam::execDialog(&dialog) == 0)
        init_shortcuts();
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
        // Two single clicks this close count as a double click. A clock set back since the
        // last click does not make one.
        constexpr int doubleClickMsec = 300;
        const QDateTime now = m_clock();
        if (!m_lastTrayClick.isNull() && m_lastTrayClick <= now &&
            now < m_lastTrayClick.addMSecs(doubleClickMsec))
            _toggleWindowVisible();
        m_lastTrayClick = now;
    }
}

void MainWindow::_toggleWindowVisible()
{
    m_hider->toggleFromTray();
}

// The boss key works in the reader's other windows too: they go with the main window.
void MainWindow::_takeBossKey(QWidget *window)
{
    if (auto *bossKey =
            findChild<QAction *>(QStringLiteral("bosskey_real"), Qt::FindDirectChildrenOnly))
        window->addAction(bossKey);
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
    constexpr int maxEntries = 10;
    m_historyMenu->clear();
    ReaderConfig *config = ReaderConfig::Instance();
    // Keys are opening times, so the store lists them oldest first.
    const QStringList books = recentlyReadBooks(
        config->childKeys(ConfigKeys::HistoryGroup),
        [config](const QString &key) { return config->readingHistoryItem(key); }, m_book->bookName,
        maxEntries);
    if (books.isEmpty())
        return;
    for (const QString &name : books) {
        // The caption shows the name as it is: a single '&' would mark a mnemonic instead.
        QString caption = name;
        caption.replace(QLatin1Char('&'), QLatin1String("&&"));
        QAction *entry = m_historyMenu->addAction(caption);
        entry->setData(name);
        entry->setCheckable(true);
        connect(entry, &QAction::triggered, this, &MainWindow::history_item_triggered);
    }
    m_historyMenu->addSeparator();
    m_historyMenu->addAction(tr("Clear"), this, SLOT(clear_history()));
}

void MainWindow::history_item_triggered()
{
    // Triggering the entry has checked it; it is the only one checked.
    for (QAction *entry : m_historyMenu->actions()) {
        if (!entry->isChecked())
            continue;
        // Rows hold the book name itself, not the caption made from it.
        const QList<QListWidgetItem *> rows =
            m_bookList->findItems(entry->data().toString(), Qt::MatchExactly);
        if (!rows.isEmpty())
            m_bookList->setCurrentItem(rows.first());
        entry->setChecked(false);
        break;
    }
}

void MainWindow::clear_history()
{
    const QMessageBox::StandardButton answer = ModalSeam::question(
        this, tr("Confirm"), tr("You are going to clear the reading history, continue?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    if (answer == QMessageBox::Yes)
        ReaderConfig::Instance()->removeGroup(ConfigKeys::HistoryGroup);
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

// ---- Search in the book, the place inside a page and the script shown ----

void MainWindow::_initReadingAids()
{
    // The script first, so that the first page is shown in it; its tables load meanwhile.
    const TextScript::Script script =
        TextScript::fromSetting(ReaderConfig::Instance()->chineseScript());
    ChineseConverter::preload(script);
    m_textView->setChineseScript(script);

    // "Search in Book" and "Chinese Script" join the title bar's menu after "Bookmarks".
    QMenu *menu = titlebar()->menu();
    QAction *before = nullptr;
    for (QAction *action : menu->actions()) {
        if (action->isSeparator()) {
            before = action;
            break;
        }
    }
    const WindowCommand &searchCommand = *findWindowCommand(QStringLiteral("searchinbook"));
    auto *search = new QAction(tr(searchCommand.caption), menu);
    connect(search, SIGNAL(triggered()), this, searchCommand.slot);
    _setUpCommand(search, searchCommand);
    menu->insertAction(before, search);

    auto *scriptMenu = new QMenu(tr("Chinese Script"), menu);
    scriptMenu->setObjectName(QStringLiteral("chinesescript"));
    auto *scripts = new QActionGroup(scriptMenu);
    scripts->setExclusive(true);
    const std::pair<TextScript::Script, const char *> entries[] = {
        {TextScript::AsWritten, QT_TR_NOOP("As Written")},
        {TextScript::Simplified, QT_TR_NOOP("Simplified")},
        {TextScript::Traditional, QT_TR_NOOP("Traditional")},
    };
    for (const auto &entry : entries) {
        QAction *action = scriptMenu->addAction(tr(entry.second));
        action->setObjectName(QStringLiteral("script_") +
                              TextScript::settingValue(entry.first).toLower());
        action->setData(int(entry.first));
        action->setCheckable(true);
        action->setChecked(entry.first == script);
        scripts->addAction(action);
    }
    connect(scripts, SIGNAL(triggered(QAction *)), this, SLOT(chinese_script_triggered(QAction *)));
    menu->insertMenu(before, scriptMenu);

    m_readingPlace = new ReadingPlace(this, m_textView, [this]() { return m_book.get(); });
    connect(m_textView, SIGNAL(pageTextChanged()), this, SLOT(view_pageTextChanged()));
    // After the book list's own connection: the book of the row is open by then.
    connect(m_bookList, SIGNAL(currentRowChanged(int)), this, SLOT(reading_book_opened()));
}

SearchSource MainWindow::_searchSource() const
{
    SearchSource source;
    source.bookName = m_book->bookName;
    if (!m_book->textCodec || !m_book->bookFile)
        return source;
    source.path = m_book->bookFile->fileName();
    source.codecName = m_book->textCodec->name();
    source.pagePositions = m_book->pagePositions;
    source.pageTitles = m_book->pageTitles;
    return source;
}

void MainWindow::_showBookTitle()
{
    if (!m_book->bookName.isEmpty())
        titlebar()->setTitle(
            ChineseConverter::convert(m_book->bookName, m_textView->chineseScript()));
}

void MainWindow::reading_book_opened()
{
    _showBookTitle();
    if (m_bookSearch)
        m_bookSearch->setBook(_searchSource());
}

// While the book is shown converted, the next page is converted ahead, as the reader reads this
// one: turning to it then shows it at once.
void MainWindow::view_pageTextChanged()
{
    if (m_textView->chineseScript() == TextScript::AsWritten || !m_book->textCodec)
        return;
    const int next = m_book->currentPage + 1;
    if (next > 0 && next < m_book->pageTitles.size())
        m_textView->prepareText(m_book->pageContent(next));
}

void MainWindow::search_in_book()
{
    if (!m_bookSearch) {
        m_bookSearch = new BookSearch(this);
        _takeBossKey(m_bookSearch);
        connect(m_bookSearch, SIGNAL(resultChosen(int, int, const QString &)), this,
                SLOT(search_result_chosen(int, int, const QString &)));
    }
    m_bookSearch->setScript(m_textView->chineseScript());
    m_bookSearch->setBook(m_bookList->currentRow() == -1 ? SearchSource() : _searchSource());
    m_bookSearch->show();
    m_bookSearch->raise();
    m_bookSearch->activateWindow();
    if (auto *query = m_bookSearch->findChild<QLineEdit *>(QStringLiteral("searchquery"))) {
        query->setFocus(Qt::OtherFocusReason);
        query->selectAll();
    }
}

void MainWindow::search_result_chosen(int page, int charOffset, const QString &matched)
{
    // Results of a book that is no longer open lead nowhere.
    if (!m_bookSearch || m_bookSearch->bookName() != m_book->bookName || !m_book->textCodec)
        return;
    if (!m_book->moveToPage(page))
        return;
    _showCurrentPage();
    const QString shown = ChineseConverter::convert(matched, m_textView->chineseScript());
    m_textView->selectMatch(charOffset, matched.size(), {shown, matched});
}

void MainWindow::chinese_script_triggered(QAction *action)
{
    if (!action)
        return;
    const auto script = TextScript::Script(action->data().toInt());
    ReaderConfig::Instance()->setValue(ConfigKeys::ReadingGroup, ConfigKeys::ChineseScript,
                                       TextScript::settingValue(script));
    // The reader stays on the line they were reading.
    const int offset = m_textView->text().isEmpty() ? 0 : m_textView->firstVisibleOffset();
    m_textView->setChineseScript(script);
    if (offset > 0)
        m_textView->scrollToOffset(offset);
    _showBookTitle();
    if (m_bookSearch)
        m_bookSearch->setScript(script);
}
