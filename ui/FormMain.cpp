#include "ui/FormMain.h"

#include "ui/ReplaceFile.h"

#include "engine/Controller.h"
#include "engine/Conversions.h"
#include "engine/FirmwareVersion.h"
#include "engine/LogMemoWriter.h"
#include "engine/MainThread.h"
#include "engine/MsgFile.h"
#include "engine/NotReadMark.h"
#include "engine/PagePlans.h"
#include "engine/OutArray.h"
#include "engine/UiCalls.h"
#include "link/ComPortWorker.h"
#include "link/DevTorvix.h"
#include "link/DeviceError.h"
#include "link/XComm.h"
#include "link/ListComPorts.h"
#include "ui/ControlAppliers.h"
#include "ui/DlgConnect.h"
#include "ui/ComboBoxPatch.h"
#include "ui/FormExitMessage.h"
#include "ui/FormAbout.h"
#include "ui/FormConnectionType.h"
#include "ui/FormIncl.h"
#include "ui/ReadClearings.h"
#include "ui/FirmwareUpdate.h"
#include "ui/IniFile.h"
#include "ui/InstallSettings.h"
#include "ui/KeyProtection.h"
#include "ui/MoveAside.h"
#include "ui/ToolIcons.h"
#include "ui/FormWaiting.h"
#include "ui/HotSpotSplitter.h"

#include <QApplication>
#include <QGuiApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QScopedValueRollback>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QStringEncoder>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <utility>

#include <grp.h>
#include <sys/stat.h>

namespace {

const QString MainCaption = QStringLiteral("Программа настройки RS485 и Torvix v 2.0.045");
const QString BoundsSection = QStringLiteral("formMainFormState");

struct TNode {
    const char* text;
    int code;
};
// Page codes kept in the tree nodes.
const TNode PanelNodes[] = {{"Общие", 0}, {"Параметры шлейфов", 4}, {"Настройки разделов", 6}, {"Шлейфы", 8}, {"Коды", 7}};
const TNode ModuleNodes[] = {{"Общие", 0}, {"Настройки Торвикс", 9}, {"История", 10}};

const char* PageOfCode(int code) {
    switch (code) {
    case 0: return "formCommon";
    case 4: return "formZones";
    case 6: return "formPartitions";
    case 8: return "formACPs";
    case 7: return "formCodes";
    case 9: return "formKbds";
    case 10: return "FormHistory";
    default: return nullptr;
    }
}

template <size_t N>
void fillTree(QTreeWidget* tree, const TNode (&nodes)[N]) {
    tree->clear();
    for (const TNode& n : nodes) {
        auto* item = new QTreeWidgetItem(tree, QStringList{QString::fromUtf8(n.text)});
        item->setData(0, Qt::UserRole, n.code);
    }
}

// Hexadecimal field text as a number; an empty text reads as 0.
int hexText(const QString& text) {
    if (text.trimmed().isEmpty()) return 0;
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 16);
    if (!ok) throw EApplyError("Не шестнадцатеричное число: " + text.toStdString());
    return v;
}

// A file-type list written as pairs of a description and a pattern, every element separated
// by '|', as the file dialog takes it: "description (pattern)", the dialog showing only the
// description. "*.*" stands for every file, also one whose name has no extension.
QStringList NameFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString pattern = parts[i + 1] == QLatin1String("*.*") ? QStringLiteral("*") : parts[i + 1];
        filters << parts[i] + QStringLiteral(" (") + pattern + QLatin1Char(')');
    }
    return filters;
}

} // namespace

void TPagePane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (QObject* child : children())
        if (auto* page = qobject_cast<TformIncl*>(child)) page->setGeometry(rect());
}

TformMain::TformMain(const QString& folder, TPageFactory pageFactory, QWidget* parent)
    : QMainWindow(parent), folder_(folder) {
    setObjectName(QStringLiteral("formMain"));
    setWindowTitle(MainCaption);
    uiCalls_ = new TUiCalls(this);
    heldRequests_ = new THeldRequests(
        [this](unsigned requests) {
            if (requests & THeldRequests::Disconnect) tbtnDisconnectClick();
            if (requests & THeldRequests::Close) close();
        },
        [this](const QString& line) { LogLine(line); }, this);
    ListPorts = [](std::vector<std::string>& list) { ListComPorts(list); };

    const TInstallSettings install = TInstallSettings::Load(folder_);
    TDevTorvix::DefaultMasterKey = install.DefaultMasterKey.toStdString();

    buildActions();
    buildMenus();
    buildLayout();
    buildStatusBar();
    buildTrees();

    // A save cut short (the program ended while writing) keeps the old file whole but can leave
    // its temporary file beside it.
    for (const QString& name : {QStringLiteral("current.ini"), QStringLiteral("windows.ini")})
        RemoveInterruptedWrites(folder_ + name);
    // current.ini in memory; windows.ini keeps the bounds.
    FIniFile = std::make_unique<TIniFile>(folder_ + QStringLiteral("current.ini"));
    FComboBoxPatch = new TComboBoxPatch(this);
    FComboBoxPatch->AlwaysShowHint = true;
    FirmwareMinor = 999;
    FirmwareMajor = 999;

    QString msgError;
    const bool msgLoaded = MsgFile.LoadFromFile(folder_ + QStringLiteral("Messages.txt"), &msgError);

    FOutArray = std::make_unique<TOutArray>();
    // The drain timer runs while the queue has work: the first element added to an empty queue
    // starts it, from whichever thread adds it.
    FOutArray->SetOnFirstPending([this] {
        QMetaObject::invokeMethod(this, [this] { startDrainTimer(); }, Qt::QueuedConnection);
    });
    // A file of the program's folder, or the user's key file, that is there and was not read is
    // said once here; the program goes on with what stands in its place.
    if (!msgLoaded)
        LogLine(QStringLiteral("Не удалось прочитать таблицу событий Messages.txt: %1. Таблица событий пуста: в списках "
                               "кодов событий нет строк, история показывается без текстов событий")
                    .arg(msgError));
    if (!install.Refusal.isEmpty())
        LogLine(QStringLiteral("Не удалось прочитать файл install.ini: %1. Взяты настройки установки по умолчанию: "
                               "заводской мастер-ключ %2, сервисная фраза не задана (сервисное меню скрыто)")
                    .arg(install.Refusal, install.DefaultMasterKey));
    setAsideUnreadableCurrentIni();
    if (const QString problem = TKeyProtection::KeyFileProblem(); !problem.isEmpty())
        LogLine(QStringLiteral("Файл ключа %1 не используется: %2")
                    .arg(QDir::toNativeSeparators(TKeyProtection::KeyFilePath()), problem));

    pages_ = pageFactory(pagePane_);
    // Once a read's values are put back, the fields that only mirror other values follow them.
    readClearings_ = std::make_unique<TReadClearings>([this] {
        if (TformIncl* zones = PageByName(QStringLiteral("formZones")))
            QMetaObject::invokeMethod(zones, "RefreshDisplays", Qt::DirectConnection);
    });
    // A page's lines (values of a file it did not take) reach the log pane in turn with the rest.
    for (TformIncl* page : pages_) {
        page->SetLogLine([this](const QString& text) { LogLine(text); });
        page->SetReadClearings(readClearings_.get());
    }
    for (TformIncl* page : pages_) page->LoadFromIni(*FIniFile);
    applyServicePhrase(install.ServicePhrase);
    for (TformIncl* page : pages_) EmbedPage(page);
    if (TformIncl* common = PageByName(QStringLiteral("formCommon"))) {
        FCurrentPage.store(common);
        ShowPage(common);
    }
    tv1->expandAll();
    // The general page's node is the current one, so that the tree taking the focus later
    // changes nothing.
    {
        const QSignalBlocker blocker(tv1);
        tv1->setCurrentItem(tv1->topLevelItem(0));
    }

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(50);
    connect(Timer1, &QTimer::timeout, this, &TformMain::Timer1Timer);
    registerControl(Timer1);
    Timer1->start();

    resize(877, 721);
}

TformMain::~TformMain() {
    shutdown();
    // The pages outlive this window's members: they report to no clearings any more.
    for (TformIncl* page : pages_) page->SetReadClearings(nullptr);
}

QAction* TformMain::makeAction(const QString& name, const QString& text, const QString& hint, const QIcon& icon) {
    auto* a = new QAction(icon, text, this);
    a->setObjectName(name);
    // The hint shows as the button's tool tip only: a status tip would cover the status bar's
    // port and version panels while the mouse rests on the tool bar.
    if (!hint.isEmpty()) a->setToolTip(hint);
    registerControl(a);
    return a;
}

void TformMain::registerControl(QObject* control) {
    controls_.insert(control->objectName().toLower(), control);
}

void TformMain::buildActions() {
    tbtnConnect = makeAction("tbtnConnect", "Подключиться", "Подключиться", ToolIcon(TToolIcon::Connect));
    tbtnDisconnect = makeAction("tbtnDisconnect", "Отключиться", "Отключиться", ToolIcon(TToolIcon::Disconnect));
    tbtnRead = makeAction("tbtnRead", "Прочитать", "Прочитать настройки с данной страницы", ToolIcon(TToolIcon::Read));
    tbtnReadAll = makeAction("tbtnReadAll", "Прочитать все", "Прочитать все настройки", ToolIcon(TToolIcon::ReadAll));
    tbtnWrite = makeAction("tbtnWrite", "Записать", "Записать настройки с данной страницы", ToolIcon(TToolIcon::Write));
    tbtnWriteAll = makeAction("tbtnWriteAll", "Записать все", "Записать все настройки", ToolIcon(TToolIcon::WriteAll));
    tbtnDefault = makeAction("tbtnDefault", "По умолчанию", "Настройки по умолчанию на данной странице", ToolIcon(TToolIcon::Default));
    tbtnDefaultAll = makeAction("tbtnDefaultAll", "Все по умолчанию", "Все настройки по умолчанию", ToolIcon(TToolIcon::DefaultAll));
    for (QAction* a : {tbtnDisconnect, tbtnRead, tbtnReadAll, tbtnWrite, tbtnWriteAll, tbtnDefault, tbtnDefaultAll})
        a->setEnabled(false);

    mnuExit = makeAction("mnuExit", "Выход", QString(), QIcon());
    mnuExit->setShortcut(QKeySequence(QStringLiteral("Ctrl+X")));
    mnuConnect = makeAction("mnuConnect", "Подключиться", QString(), ToolIcon(TToolIcon::Connect));
    mnuConnect->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
    mnuDisconnect = makeAction("mnuDisconnect", "Отключиться", QString(), ToolIcon(TToolIcon::Disconnect));
    mnuDisconnect->setShortcut(QKeySequence(QStringLiteral("Ctrl+D")));
    mnuDisconnect->setEnabled(false);
    mnuUpdate = makeAction("mnuUpdate", "Обновление версии прошивки", QString(), QIcon());
    mnuUpdate->setVisible(false);
    mnuSave = makeAction("mnuSave", "Сохранить", QString(), QIcon());
    mnuSave->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    mnuLoad = makeAction("mnuLoad", "Загрузить", QString(), QIcon());
    mnuLoad->setShortcut(QKeySequence(QStringLiteral("Ctrl+L")));
    N1 = makeAction("N1", "Настройки по умолчанию на данной странице", QString(), ToolIcon(TToolIcon::Default));
    N1->setEnabled(false);
    N2 = makeAction("N2", "Все настройки по умолчанию", QString(), ToolIcon(TToolIcon::DefaultAll));
    N2->setEnabled(false);
    mnuAbout = makeAction("mnuAbout", "О программе", QString(), QIcon());
    mnuAbout->setShortcut(QKeySequence(Qt::Key_F1));

    connect(tbtnConnect, &QAction::triggered, this, &TformMain::tbtnConnectClick);
    connect(mnuConnect, &QAction::triggered, this, &TformMain::tbtnConnectClick);
    connect(tbtnDisconnect, &QAction::triggered, this, &TformMain::tbtnDisconnectClick);
    connect(mnuDisconnect, &QAction::triggered, this, &TformMain::tbtnDisconnectClick);
    connect(tbtnRead, &QAction::triggered, this, &TformMain::tbtnReadClick);
    connect(tbtnWrite, &QAction::triggered, this, &TformMain::tbtnWriteClick);
    connect(tbtnReadAll, &QAction::triggered, this, &TformMain::tbtnReadAllClick);
    connect(tbtnWriteAll, &QAction::triggered, this, &TformMain::tbtnWriteAllClick);
    connect(tbtnDefault, &QAction::triggered, this, &TformMain::N1Click);
    connect(N1, &QAction::triggered, this, &TformMain::N1Click);
    connect(tbtnDefaultAll, &QAction::triggered, this, &TformMain::N2Click);
    connect(N2, &QAction::triggered, this, &TformMain::N2Click);
    connect(mnuSave, &QAction::triggered, this, &TformMain::mnuSaveClick);
    connect(mnuLoad, &QAction::triggered, this, &TformMain::mnuLoadClick);
    connect(mnuAbout, &QAction::triggered, this, &TformMain::mnuAboutClick);
    connect(mnuUpdate, &QAction::triggered, this, &TformMain::mnuUpdateClick);
    connect(mnuExit, &QAction::triggered, this, &QWidget::close);
}

void TformMain::buildMenus() {
    auto addMenu = [this](const char* name, const char* title) {
        QMenu* m = menuBar()->addMenu(QString::fromUtf8(title));
        m->setObjectName(QString::fromUtf8(name));
        m->menuAction()->setObjectName(QString::fromUtf8(name));
        registerControl(m);
        return m;
    };
    mnuFile = addMenu("mnuFile", "Файл");
    mnuFile->addAction(mnuExit);
    mnuConnections = addMenu("mnuConnections", "Соединение");
    mnuConnections->addAction(mnuConnect);
    mnuConnections->addAction(mnuDisconnect);
    N4 = addMenu("N4", "Панель");
    N4->addAction(mnuUpdate);
    N4->menuAction()->setVisible(false);
    mnuProperties = addMenu("mnuProperties", "Настройки");
    mnuProperties->addAction(mnuSave);
    mnuProperties->addAction(mnuLoad);
    mnuProperties->addSeparator();
    mnuProperties->addAction(N1);
    mnuProperties->addAction(N2);
    mnuHelp = addMenu("mnuHelp", "Помощь");
    mnuHelp->addAction(mnuAbout);

    auto* bar = addToolBar(QStringLiteral("ToolBar1"));
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setMovable(false);
    bar->setIconSize(QSize(24, 24));
    bar->addAction(tbtnConnect);
    bar->addAction(tbtnDisconnect);
    bar->addSeparator();
    bar->addAction(tbtnRead);
    bar->addAction(tbtnReadAll);
    bar->addSeparator();
    bar->addAction(tbtnWrite);
    bar->addAction(tbtnWriteAll);
    bar->addSeparator();
    bar->addAction(tbtnDefault);
    bar->addAction(tbtnDefaultAll);
    registerControl(bar);
}

void TformMain::buildLayout() {
    // The hot spots collapse the log pane (below) and the page tree (left) with one click.
    RzSplitter1 = new THotSpotSplitter(Qt::Vertical, 1, 83, this);
    RzSplitter1->setObjectName(QStringLiteral("RzSplitter1"));
    RzSplitter1->setHandleWidth(7);
    RzSplitter2 = new THotSpotSplitter(Qt::Horizontal, 0, 180, RzSplitter1);
    RzSplitter2->setObjectName(QStringLiteral("RzSplitter2"));

    tv1 = new QTreeWidget(RzSplitter2);
    tv1->setObjectName(QStringLiteral("tv1"));
    tv1->setHeaderHidden(true);
    tv1->setRootIsDecorated(false);
    tv1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tv1->setSelectionMode(QAbstractItemView::SingleSelection);
    registerControl(tv1);

    pagePane_ = new TPagePane(RzSplitter2);
    pagePane_->setObjectName(QStringLiteral("PagePane"));
    RzSplitter2->addWidget(tv1);
    RzSplitter2->addWidget(pagePane_);
    RzSplitter2->setStretchFactor(1, 1);
    RzSplitter2->setSizes({180, 690});
    RzSplitter2->setCollapsible(1, false);

    auto* logPane = new QWidget(RzSplitter1);
    auto* logLayout = new QHBoxLayout(logPane);
    logLayout->setContentsMargins(0, 0, 0, 0);
    Memo1 = new QPlainTextEdit(logPane);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    {
        QPalette p = Memo1->palette();
        p.setColor(QPalette::Base, QApplication::palette().color(QPalette::ToolTipBase));
        p.setColor(QPalette::Text, QApplication::palette().color(QPalette::ToolTipText));
        Memo1->setPalette(p);
    }
    registerControl(Memo1);
    auto* RzPanel3 = new QWidget(logPane);
    RzPanel3->setObjectName(QStringLiteral("RzPanel3"));
    RzPanel3->setFixedWidth(88);
    auto* RzBitBtn1 = new QPushButton(QStringLiteral("Очистить"), RzPanel3);
    RzBitBtn1->setObjectName(QStringLiteral("RzBitBtn1"));
    auto* RzButton1 = new QPushButton(QStringLiteral("Сохранить"), RzPanel3);
    RzButton1->setObjectName(QStringLiteral("RzButton1"));
    auto* buttons = new QVBoxLayout(RzPanel3);
    buttons->setContentsMargins(4, 4, 4, 4);
    buttons->addWidget(RzBitBtn1);
    buttons->addWidget(RzButton1);
    buttons->addStretch();
    registerControl(RzBitBtn1);
    registerControl(RzButton1);
    connect(RzBitBtn1, &QPushButton::clicked, this, &TformMain::RzBitBtn1Click);
    connect(RzButton1, &QPushButton::clicked, this, &TformMain::RzButton1Click);
    logLayout->addWidget(Memo1, 1);
    logLayout->addWidget(RzPanel3);

    RzSplitter1->addWidget(RzSplitter2);
    RzSplitter1->addWidget(logPane);
    RzSplitter1->setStretchFactor(0, 1);
    RzSplitter1->setSizes({585, 83});
    RzSplitter1->setCollapsible(0, false);
    setCentralWidget(RzSplitter1);
}

void TformMain::buildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(true);
    registerControl(bar);
    const int widths[4] = {55, 100, 100, 200};
    const QString texts[4] = {QStringLiteral("Com-порт:"), QStringLiteral("Версия прошивки:"), QString(), QString()};
    for (int i = 0; i < 4; ++i) {
        auto* panel = new QLabel(texts[i], bar);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setMinimumWidth(widths[i]);
        panel->setFrameShape(QFrame::StyledPanel);
        if (i < 2) panel->setAlignment(Qt::AlignCenter);
        bar->addWidget(panel, i == 3 ? 1 : 0);
        statusPanels_[i] = panel;
    }
    // The progress bar sits over panel 3 and stays hidden unless the service menu is revealed
    // and a flashing runs.
    RzProgressBar1 = new QProgressBar(statusPanels_[3]);
    RzProgressBar1->setObjectName(QStringLiteral("RzProgressBar1"));
    RzProgressBar1->setTextVisible(true);
    auto* overlay = new QHBoxLayout(statusPanels_[3]);
    overlay->setContentsMargins(1, 1, 1, 1);
    overlay->addWidget(RzProgressBar1);
    RzProgressBar1->hide();
    registerControl(RzProgressBar1);
}

void TformMain::buildTrees() {
    tv2 = new QTreeWidget(this);
    tv2->setObjectName(QStringLiteral("tv2"));
    tv2->hide();
    fillTree(tv2, ModuleNodes);
    tv3 = new QTreeWidget(this);
    tv3->setObjectName(QStringLiteral("tv3"));
    tv3->hide();
    fillTree(tv3, PanelNodes);
    registerControl(tv2);
    registerControl(tv3);
    fillTree(tv1, PanelNodes);
    connect(tv1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) { tv1Changing(node); });
}

void TformMain::applyServicePhrase(const QString& phrase) {
    const QString stored = FIniFile->ReadString(QStringLiteral("Update"), QStringLiteral("UpdatePanelVersion"), QString());
    // No phrase configured: the service menu stays hidden whatever current.ini holds.
    const bool reveal = !phrase.isEmpty() && stored == phrase;
    N4->menuAction()->setVisible(reveal);
    mnuUpdate->setVisible(reveal);
    RzProgressBar1->setVisible(reveal);
}

// --- pages -------------------------------------------------------------------------------

TformIncl* TformMain::PageByName(const QString& name) const {
    for (TformIncl* p : pages_)
        if (p->objectName() == name) return p;
    return nullptr;
}

void TformMain::EmbedPage(TformIncl* page) {
    page->setParent(pagePane_);
    page->setGeometry(pagePane_->rect());
    page->show();
}

void TformMain::ShowPage(TformIncl* page) {
    if (TformIncl* current = FCurrentPage.load(); current && current != page) current->hide();
    page->setGeometry(pagePane_->rect());
    page->show();
    page->raise();
    FCurrentPage.store(page);
    // The worker polls the live levels only while the loop-threshold page is shown.
    if (FMainThread) FMainThread->Wake();
}

void TformMain::tv1Changing(QTreeWidgetItem* node) {
    if (!node) return;
    const char* name = PageOfCode(node->data(0, Qt::UserRole).toInt());
    if (!name) return;
    if (TformIncl* page = PageByName(QString::fromUtf8(name))) ShowPage(page);
}

// --- IEngineHost ------------------------------------------------------------------------

QString TformMain::StatusText(int panel) const {
    return panel >= 0 && panel < 4 ? statusPanels_[panel]->text() : QString();
}

QObject* TformMain::WindowControl(const QString& name) {
    return controls_.value(name.toLower(), nullptr);
}

QList<QObject*> TformMain::Pages() {
    QList<QObject*> list;
    // Any thread: read only, never a copy of the list that the window's own use could detach.
    for (TformIncl* p : std::as_const(pages_)) list.append(p);
    return list;
}

QObject* TformMain::PageControl(QObject* page, const QString& name) {
    auto* p = qobject_cast<TformIncl*>(page);
    return p ? p->FindControl(name) : nullptr;
}

void TformMain::SetPageTree(bool module) {
    tv1->blockSignals(true);
    tv1->clear();
    QTreeWidget* source = module ? tv2 : tv3;
    for (int i = 0; i < source->topLevelItemCount(); ++i) tv1->addTopLevelItem(source->topLevelItem(i)->clone());
    tv1->blockSignals(false);
}

int TformMain::PageTreeNodeCount() { return tv1->topLevelItemCount(); }

void TformMain::SetTreeHideSelection(bool hide) {
    tv1->setStyleSheet(hide ? QStringLiteral("QTreeView::item:selected { background: transparent; color: palette(text); }")
                            : QString());
}

void TformMain::SelectFirstTreeNode() {
    if (tv1->topLevelItemCount() == 0) return;
    QTreeWidgetItem* first = tv1->topLevelItem(0);
    if (tv1->currentItem() == first)
        tv1Changing(first);
    else
        tv1->setCurrentItem(first);
}

void TformMain::SetBusyCursor(bool busy) {
    // Busy states do not nest: the click and the worker both set the hourglass, and one end of
    // the busy state puts the arrow back.
    if (busy && !QApplication::overrideCursor())
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (!busy)
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
}

void TformMain::HidePage(QObject* page) {
    if (auto* w = qobject_cast<QWidget*>(page)) w->hide();
}

void TformMain::ClearHistoryGrid() {
    // Cells queued for the previous page are applied first, then the grid is emptied.
    drainPending();
    if (TformIncl* history = PageByName(QStringLiteral("FormHistory")))
        QMetaObject::invokeMethod(history, "ClearGrid", Qt::DirectConnection);
}

TRulesOutcome TformMain::ApplyLoopAndPartitionRules() {
    // The rules read the partition lists and fire boxes that the read has just queued.
    drainPending();
    TRulesOutcome outcome;
    TformIncl* zones = PageByName(QStringLiteral("formZones"));
    TformIncl* partitions = PageByName(QStringLiteral("formPartitions"));
    TformIncl* codes = PageByName(QStringLiteral("formCodes"));
    if (!zones) return outcome;
    // The values the rules start from that a read could not get: marked, and not merely cleared
    // by the read under way (which reads them yet, or gives them back at its end).
    const auto addSources = [&](TformIncl* page, const QStringList& names) {
        for (const QString& name : names)
            if (auto* control = page ? qobject_cast<QWidget*>(page->FindControl(name)) : nullptr;
                control && !readClearings_->OnlyCleared(control))
                for (const QString& what : NotReadValuesOf(control))
                    if (!outcome.Sources.contains(what)) outcome.Sources << what;
    };
    addSources(partitions, PlanControls::PartitionRecord());
    addSources(zones, PlanControls::ZoneRecord());
    // While there are such values, what the rules change of the written values is theirs, not
    // the device's: it gets back what it showed.
    struct TWatched {
        TformIncl* Page;
        QWidget* Control;
        QVariant Before;
    };
    std::vector<TWatched> watched;
    // A control that shows a value not read already is no more the device's than it was.
    const auto watch = [&](TformIncl* page, const QStringList& names) {
        for (const QString& name : names)
            if (auto* control = page ? qobject_cast<QWidget*>(page->FindControl(name)) : nullptr;
                control && NotReadValuesOf(control).isEmpty())
                watched.push_back({page, control, TformIncl::ShownValue(control)});
    };
    if (!outcome.Sources.isEmpty()) {
        watch(zones, PlanControls::ZoneRecord());
        watch(partitions, PlanControls::ExitButton());
        watch(codes, PlanControls::CodeRows());
    }
    QMetaObject::invokeMethod(zones, "ReapplyPartitionTypes", Qt::DirectConnection);
    for (const TWatched& w : watched)
        if (TformIncl::ShownValue(w.Control) != w.Before) {
            TformIncl::PutBack(w.Control, w.Before);
            outcome.Changes.append({w.Page, w.Control->objectName()});
        }
    return outcome;
}

bool TformMain::KeepReadNumber(QObject* page, const QString& control, int value) {
    drainPending();
    auto* form = qobject_cast<TformIncl*>(page);
    auto* edit = form ? qobject_cast<QLineEdit*>(form->FindControl(control)) : nullptr;
    bool number = false;
    if (!edit || (edit->text().toInt(&number) == value && number)) return false;
    TformIncl::PutBack(edit, QString::number(value));
    return true;
}

int TformMain::UnlistedEventItem(int loop, const QString& code) {
    int item = -1;
    if (TformIncl* zones = PageByName(QStringLiteral("formZones")))
        QMetaObject::invokeMethod(zones, "UnlistedEventItem", Qt::DirectConnection, Q_RETURN_ARG(int, item),
                                  Q_ARG(int, loop), Q_ARG(QString, code));
    return item;
}

void TformMain::ShowWaitWindow(bool show) {
    delete findChild<TFormWaiting*>(QString(), Qt::FindDirectChildrenOnly);
    if (show) new TFormWaiting(this);
}

void TformMain::ShowMessageBox(const QString& caption, const QString& text) { showMessageBox(caption, text); }

void TformMain::showMessageBox(const QString& caption, const QString& text) {
    // The command that opened the box, or the worker waiting for it, goes on using the
    // connection once it is answered: a close or disconnect meanwhile waits for it. (Without
    // that, the disconnect would wait for a worker that waits for this box.)
    const THeldRequests::THold hold = HoldConnection(QStringLiteral("будет закрыто окно сообщения"));
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, this);
    box.exec();
}

bool TformMain::PanelImageVersion(int& major, int& minor) {
    // Without the firmware-update windows there is no image, so no update is offered.
    return firmwareUpdate_ && firmwareUpdate_->PanelImageVersion(major, minor);
}

void TformMain::ShowUpdateWindow(bool exitEnabled) {
    if (firmwareUpdate_) firmwareUpdate_->ShowUpdateWindow(exitEnabled);
}

void TformMain::mnuUpdateClick() {
    if (firmwareUpdate_) firmwareUpdate_->EngineeringFlash();
}

void TformMain::ResetUpdateMode() { UpdateMode = 0; }

QObject* TformMain::lampTestButton() const {
    TformIncl* common = PageByName(QStringLiteral("formCommon"));
    return common ? common->FindControl(QStringLiteral("btLamptest")) : nullptr;
}

TformMain::TLineHold TformMain::TakeLine() {
    lineTaken_ = true;
    // The queue may still hold the end of the busy state of a command that ran before the line
    // was taken: applied now, it cannot enable the page commands under the holder later.
    drainPending();
    applyBusyNow();
    // The lamp test has no busy state of its own: its button is disabled here and given back.
    QObject* lamp = lampTestButton();
    const bool lampEnabled = lamp && lamp->property("enabled").toBool();
    if (lamp) lamp->setProperty("enabled", false);
    return TLineHold(this, lampEnabled);
}

TformMain::TLineHold::~TLineHold() {
    if (!window_) return;
    window_->lineTaken_ = false;
    if (QObject* lamp = window_->lampTestButton()) lamp->setProperty("enabled", lampEnabled_);
}

// --- output-queue drain ------------------------------------------------------------------

void TformMain::Timer1Timer() {
    Timer1->stop();
    if (FOutArray && FOutArray->PeekKind() != 0) {
        // A message box of the drain runs its own event loop: the timer stays off until the
        // drain is over, so the drain never runs inside itself.
        draining_ = true;
        const auto drained = qScopeGuard([this] { draining_ = false; });
        drain();
    }
    // The timer stays off while the queue is empty; the next element added starts it.
    if (FOutArray && FOutArray->PeekKind() != 0) startDrainTimer();
}

void TformMain::startDrainTimer() {
    if (Timer1 && !shutDown_ && !draining_ && !Timer1->isActive()) Timer1->start();
}

void TformMain::drainPending() {
    if (FOutArray && FOutArray->PeekKind() != 0) drain();
}

void TformMain::drain() {
    TDrainContext context;
    context.SetStatusText = [this](int panel, const QString& text) {
        if (panel >= 0 && panel < 4) statusPanels_[panel]->setText(text);
    };
    context.ShowMessage = [this](const QString& text) { showMessageBox(QApplication::applicationName(), text); };
    context.ApplyTriSlider = [this](QObject* slider, const QString& text, int value) { applyTriSlider(slider, text, value); };
    context.ReadEnded = [this](int clearing) { readClearings_->End(clearing); };
    DrainOutArray(*FOutArray, context);
}

void TformMain::applyTriSlider(QObject* slider, const QString& text, int value) {
    if (text.toLower() == QLatin1String("position")) {
        slider->setProperty("Position", value);
        if (TformIncl* acps = PageByName(QStringLiteral("formACPs")))
            if (QObject* edit = acps->FindControl(QStringLiteral("etKOM") + slider->objectName()))
                edit->setProperty("text", AdcToText(value));
    } else {
        const int thumb = Appliers::TextAsInt(text);
        if (!QMetaObject::invokeMethod(slider, "SetThumb", Q_ARG(int, value), Q_ARG(int, thumb)))
            throw EApplyError("no slider");
    }
    // The loop page repaints its detector pictures when a level or thumb changes.
    if (TformIncl* acps = PageByName(QStringLiteral("formACPs")))
        QMetaObject::invokeMethod(acps, "RepaintSensors");
}

// --- connect and disconnect ----------------------------------------------------------------

void TformMain::tbtnConnectClick() {
    // A window that has shut down connects nothing.
    if (shutDown_) return;
    // The dialogs run event loops of their own: a close of the window handled there (one queued
    // with a dialog's OK, say) is put off until this command has ended, and once the dialog has
    // returned it ends the connect before anything is opened.
    const THeldRequests::THold hold = HoldConnection(QStringLiteral("будут закрыты окна подключения"));
    const auto confirmed = [this](QDialog& dialog) {
        if (UpdateMode != 3 && dialog.exec() != QDialog::Accepted) return false;
        return !CloseRequested();
    };
    TformConnectionType formConnectionType(this);
    TdlgConnect dlgConnect(this);
    std::vector<std::string> ports;
    if (ListPorts) ListPorts(ports);
    // Listed names end in ':', which the port name stops before. The port text stays as it is:
    // empty until the dialog's stored port is loaded.
    QStringList names;
    for (const std::string& p : ports) names << QString::fromStdString(p) + QLatin1Char(':');
    dlgConnect.SetPortList(names);

    bool dialogLoaded = false;
    formConnectionType.LoadFromIni(*FIniFile);
    if (confirmed(formConnectionType)) {
        dlgConnect.LinkConverter = formConnectionType.rbType1->isChecked();
        dlgConnect.LinkDevice = formConnectionType.rbType2->isChecked();
        dlgConnect.LinkDeviceViaConverter = formConnectionType.rbType3->isChecked();
        dlgConnect.LoadFromIni(*FIniFile);
        dialogLoaded = true;
        if (confirmed(dlgConnect)) {
            const QString portText = dlgConnect.ComPorts->currentText();
            const QString portName = portText.section(QLatin1Char(':'), 0, 0);
            const int speedItem = dlgConnect.cbSpeed->currentIndex();
            if (OpenPort(portName, speedItem)) {
                tbtnConnect->setEnabled(false);
                mnuConnect->setEnabled(false);
                statusPanels_[0]->setText(portText);
                try {
                    const int objectNumber = hexText(dlgConnect.etObjN->text());
                    const int rs485Number = hexText(dlgConnect.etRS485Num->text());
                    FController = std::make_unique<TController>(FComPortWorker.get(), objectNumber, this);
                    const std::string key = dlgConnect.meMasterKey->text().toStdString();
                    FController->MasterKey = key;
                    FController->MasterKeyRS485 = dlgConnect.LinkDeviceViaConverter
                                                      ? dlgConnect.meMasterKeyRS485->text().toStdString()
                                                      : key;
                    FController->LinkConverter = dlgConnect.LinkConverter;
                    FController->LinkDevice = dlgConnect.LinkDevice;
                    FController->LinkDeviceViaConverter = dlgConnect.LinkDeviceViaConverter;
                    FController->RS485Number = rs485Number;
                    FMainThread = std::make_unique<TMainThread>(FController.get(), this);
                    FMainThread->Start();
                } catch (const std::exception& e) {
                    // A number field that is no hexadecimal number: close the port again and
                    // leave the connect button usable.
                    QMessageBox::critical(this, QStringLiteral("Ошибка"), QString::fromUtf8(e.what()));
                    FController.reset();
                    ClosePort();
                    resetAfterDisconnect();
                }
            }
        }
    }
    if (dialogLoaded) dlgConnect.SaveToIni(*FIniFile);
    formConnectionType.SaveToIni(*FIniFile);
}

bool TformMain::OpenPort(const QString& portName, int speedItem) {
    try {
        FLogWriter = std::make_unique<TLogMemoWriter>(Memo1, FOutArray.get());
        FComPortWorker = std::make_unique<TComPortWorker>(portName.toStdString(), speedItem, FLogWriter.get());
        FComPortWorker->OnRtsError = [this](const std::string& text) {
            FOutArray->AddMsg(QString::fromStdString(text));
        };
        // Answers the line still owes to the connection before are never this one's.
        FComPortWorker->TakeOver(FLineOwes);
        FComPortWorker->ReopenPort();
        return true;
    } catch (const std::exception& e) {
        QMessageBox::critical(this, QStringLiteral("Error"), OpenPortErrorText(e, portName));
        FComPortWorker.reset();
        FLogWriter.reset();
        return false;
    }
}

QString TformMain::OpenPortErrorText(const std::exception& error, const QString& portName) {
    QString text = QStringLiteral("Ошибка при открытии Com порта! ") + QString::fromUtf8(error.what());
    // A serial device usually belongs to a group whose members alone may open it. The note
    // stands on a line of its own below the system's message.
    const auto* device = dynamic_cast<const EDeviceError*>(&error);
    if (device && device->SystemErrno == EACCES) {
        const QString path = QString::fromStdString(TCustomComm::DevicePath(portName.toStdString()));
        struct stat info {};
        const struct group* owner = ::stat(path.toLocal8Bit().constData(), &info) == 0 ? ::getgrgid(info.st_gid) : nullptr;
        if (owner)
            text += QStringLiteral("\nУстройство %1 принадлежит группе «%2»: чтобы открыть его, пользователь должен "
                                   "быть членом этой группы.")
                        .arg(path, QString::fromLocal8Bit(owner->gr_name));
        else
            text += QStringLiteral("\nЧтобы открыть устройство %1, пользователь должен быть членом группы, которой "
                                   "оно принадлежит.")
                        .arg(path);
    }
    return text;
}

void TformMain::ClosePort() {
    if (!FComPortWorker) return;
    FLineOwes = FComPortWorker->HandOver();
    FComPortWorker.reset();
    FLogWriter.reset();
}

void TformMain::tbtnDisconnectClick() {
    // The exit-mode window and the wait for the worker let events through; a second disconnect
    // from there would free the controller under this one, and is left to this one.
    if (disconnecting_) return;
    // Work that still uses the connection holds the disconnect: it runs once that work has ended.
    if (!shutDown_ && heldRequests_->PutOff(THeldRequests::Disconnect)) return;
    QScopedValueRollback<bool> busy(disconnecting_, true);
    // A close meanwhile would stop the worker again (and wait for it inside a call of the worker
    // that this disconnect serves): it waits until the disconnect has ended.
    const THeldRequests::THold hold = HoldConnection(QStringLiteral("закончится отключение"));
    tbtnDisconnect->setEnabled(false);
    mnuDisconnect->setEnabled(false);
    stopWorker();
    // What the worker queued (the end of its busy state, the values and marks of a read) reaches
    // the window before the disconnect puts it back, not after. No read is under way any more:
    // what a clearing still holds is given back.
    drainPending();
    readClearings_->EndAll();
    if (FController) {
        TController& c = *FController;
        try {
            if (c.LinkDeviceViaConverter) {
                c.Restart(false);
                c.RS485PassThroughOff();
            } else if (c.LinkDevice && (c.Major != 0 || c.Minor != 0)) {
                TformExitMessage exitMessage(this);
                if (exitMessage.exec() == QDialog::Accepted) {
                    const bool grand = exitMessage.rbGrand->isChecked();
                    c.SetExitMode(grand);
                    c.Restart(grand);
                }
            }
            if (c.LinkConverter || c.LinkDeviceViaConverter) c.RS485Quit();
        } catch (const std::exception& e) {
            // A port that failed under the exit sequence: the disconnect goes on.
            LogLine(QStringLiteral("Ошибка при отключении: ") + QString::fromUtf8(e.what()));
        }
        FController.reset();
    }
    ClosePort();
    resetAfterDisconnect();
}

void TformMain::stopWorker() {
    if (!FMainThread) return;
    FMainThread->Stop();
    // Keep serving the worker's calls onto this thread while waiting for it to end.
    uiCalls_->WaitServing([this] { return FMainThread->Finished(); });
    FMainThread->Join();
    FMainThread.reset();
}

void TformMain::resetAfterDisconnect() {
    // The marks of values not read stay: a write to the next device leaves those values out too.
    tbtnConnect->setEnabled(true);
    mnuConnect->setEnabled(true);
    for (QAction* a : {tbtnDisconnect, tbtnRead, tbtnReadAll, tbtnWrite, tbtnWriteAll, tbtnDefault, tbtnDefaultAll,
                       mnuDisconnect, N1, N2})
        a->setEnabled(false);
    statusPanels_[0]->clear();
    statusPanels_[1]->clear();
    RzProgressBar1->hide();
    auto set = [this](const char* page, const char* control, const char* property, bool value) {
        if (TformIncl* p = PageByName(QString::fromUtf8(page)))
            if (QObject* c = p->FindControl(QString::fromUtf8(control))) c->setProperty(property, value);
    };
    set("formCommon", "btLamptest", "enabled", false);
    for (const char* name : {"meCA", "etSyr", "lbSyr", "lbCA"}) set("formPartitions", name, "visible", false);
    for (const char* name : {"btnBackward", "Button2", "btnClear"}) set("FormHistory", name, "enabled", false);
    for (int loop = 1; loop <= 3; ++loop)
        for (int r = 1; r <= 3; ++r)
            set("formACPs", QStringLiteral("etNomZone%1%2").arg(r).arg(loop).toUtf8().constData(), "visible", false);
}

// --- page commands --------------------------------------------------------------------------

int TformMain::clearForRead(const QList<TformIncl*>& pages) {
    // Every page is remembered before any is cleared: clearing one page changes others through
    // the loop and partition rules. When the read has ended, its clearing gives back what the
    // read did not set.
    return readClearings_->Begin(pages_, pages);
}

void TformMain::StoreCommand(uint8_t code, int clearing) {
    if (!FController || !FMainThread || lineTaken_) {
        if (FController && FMainThread) LogLine(QStringLiteral("Команда не выполнена: идёт прошивка устройства."));
        // A read that is not given gives back what its clearing took at once.
        if (clearing) readClearings_->End(clearing);
        return;
    }
    if (TMainThread::HasBusyState(code)) applyBusyNow();
    FMainThread->SetCommand(code, clearing);
}

void TformMain::applyBusyNow() {
    SetBusyCursor(true);
    TController::VisitBusyControls(*this, [](QObject* control, bool component) {
        if (!control) return;
        try {
            if (component)
                Appliers::ApplyEnabled(control, QStringLiteral("false"));
            else
                Appliers::ApplyControlText(control, QStringLiteral("false"));
        } catch (const std::exception&) {
            // A control of no known kind keeps its state, as the queue would leave it.
        }
    });
}

void TformMain::tbtnReadClick() {
    TformIncl* page = FCurrentPage.load();
    if (!page || !FController || !FMainThread) return;
    const int clearing = clearForRead({page});
    FController->SetCurrentPage(page);
    StoreCommand(wcReadPage, clearing);
}

void TformMain::tbtnWriteClick() {
    TformIncl* page = FCurrentPage.load();
    if (!page || !FController || !FMainThread) return;
    page->ResetChangeMarks();
    FController->SetCurrentPage(page);
    StoreCommand(wcWritePage);
}

void TformMain::tbtnReadAllClick() {
    if (!FMainThread) return;
    StoreCommand(wcReadAll, clearForRead(pages_));
}

void TformMain::tbtnWriteAllClick() {
    if (!FMainThread) return;
    for (TformIncl* p : pages_) p->ResetChangeMarks();
    StoreCommand(wcWriteAll);
}

void TformMain::N1Click() {
    if (TformIncl* page = FCurrentPage.load()) page->SetDefaults();
}

void TformMain::N2Click() {
    for (TformIncl* p : pages_) p->SetDefaults();
}

bool TformMain::SaveSettingsFile(const QString& fileName) {
    // A settings file is carried to other users and machines: its master key stands as shown.
    TIniFile ini(fileName);
    // The file's other sections stay only if it was read whole: one the program could not read
    // is left as it is rather than replaced by the pages alone.
    if (!ini.ReadWhole()) {
        QMessageBox::critical(this, QStringLiteral("Ошибка"),
                              QStringLiteral("Не удалось прочитать файл настроек %1: %2. Файл оставлен без изменений. "
                                             "Сохраните настройки в файл с другим именем.")
                                  .arg(QDir::toNativeSeparators(fileName), ini.ReadError()));
        return false;
    }
    ini.SetPlainKeys(true);
    QString failure;
    try {
        for (TformIncl* p : pages_) p->SaveToIni(ini);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!ini.UpdateFile())
        failure = QStringLiteral("Не удалось записать файл настроек %1: %2").arg(QDir::toNativeSeparators(fileName), ini.ErrorString());
    if (!failure.isEmpty()) {
        QMessageBox::critical(this, QStringLiteral("Ошибка"), failure);
        return false;
    }
    return true;
}

bool TformMain::LoadSettingsFile(const QString& fileName) {
    TIniFile ini(fileName);
    // Only a settings file read whole, with a section of at least one page, is loaded: any
    // other file would give every page its fallbacks, which the next write would send to the
    // device as if the file held them.
    QString refusal;
    if (!ini.ReadWhole())
        refusal = QStringLiteral("Не удалось прочитать файл настроек %1: %2.").arg(QDir::toNativeSeparators(fileName), ini.ReadError());
    else if (!QFileInfo::exists(fileName))
        refusal = QStringLiteral("Не удалось прочитать файл настроек %1: файл не найден.").arg(QDir::toNativeSeparators(fileName));
    else if (std::none_of(pages_.cbegin(), pages_.cend(), [&](const TformIncl* p) { return ini.SectionExists(p->objectName()); }))
        refusal = QStringLiteral("Файл %1 не является файлом настроек этой программы: в нём нет ни одного раздела страниц настроек.")
                      .arg(QDir::toNativeSeparators(fileName));
    if (!refusal.isEmpty()) {
        QMessageBox::critical(this, QStringLiteral("Ошибка"), refusal + QStringLiteral(" Настройки на страницах не изменены."));
        return false;
    }
    ini.SetPlainKeys(true);
    try {
        for (TformIncl* p : pages_) p->LoadFromIni(ini);
    } catch (const std::exception& e) {
        QMessageBox::critical(this, QStringLiteral("Ошибка"), QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

QString TformMain::askFileName(const QString& name, QFileDialog::AcceptMode mode, const QString& filter,
                               const QString& defaultSuffix) {
    // A save dialog asks before it overwrites an existing file.
    QFileDialog dialog(this);
    dialog.setObjectName(name);
    dialog.setAcceptMode(mode);
    // The list of file types shows each description as it stands; the patterns only filter.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(NameFilters(filter));
    dialog.setDefaultSuffix(defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

void TformMain::mnuSaveClick() {
    const QString file = askFileName(QStringLiteral("SaveDialog"), QFileDialog::AcceptSave,
                                     QStringLiteral("Файл настроек(*.ini)|*.ini"), QStringLiteral("ini"));
    if (!file.isEmpty()) SaveSettingsFile(file);
}

void TformMain::mnuLoadClick() {
    const QString file = askFileName(QStringLiteral("OpenDialog"), QFileDialog::AcceptOpen,
                                     QStringLiteral("Файл настроек (*.ini)|*.ini|Все файлы (*.*)|*.*"), QString());
    if (!file.isEmpty()) LoadSettingsFile(file);
}

void TformMain::mnuAboutClick() {
    if (!FormAbout) FormAbout = new TFormAbout(this);
    FormAbout->show();
    FormAbout->raise();
    FormAbout->activateWindow();
}

void TformMain::LogLine(const QString& text) { FOutArray->AddMemo(Memo1, text, true, true); }

void TformMain::RzBitBtn1Click() { Memo1->clear(); }

QByteArray TformMain::LogFileBytes(const QString& text) {
    if (text.isEmpty()) return {};
    QString body = text;
    body.replace(QLatin1Char('\r'), QString());
    QStringList lines = body.split(QLatin1Char('\n'));
    QStringEncoder encoder("windows-1251");
    return encoder.encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

bool TformMain::SaveLogFile(const QString& fileName) {
    QString error;
    if (!ReplaceFileContent(fileName, LogFileBytes(Memo1->toPlainText()), error)) {
        QMessageBox::critical(this, QStringLiteral("Ошибка"),
                              QStringLiteral("Не удалось записать файл %1: %2").arg(QDir::toNativeSeparators(fileName), error));
        return false;
    }
    return true;
}

void TformMain::RzButton1Click() {
    const QString file = askFileName(QStringLiteral("SFD"), QFileDialog::AcceptSave, QStringLiteral("Text Files|*.txt"),
                                     QStringLiteral("txt"));
    if (!file.isEmpty()) SaveLogFile(file);
}

void TformMain::DisableControls() {
    for (QAction* a : {tbtnDisconnect, tbtnRead, tbtnWrite, tbtnReadAll, tbtnWriteAll, tbtnDefault, tbtnDefaultAll, mnuUpdate})
        a->setEnabled(false);
    tv1->setEnabled(false);
    for (QMenu* m : {mnuFile, mnuConnections, mnuProperties, mnuHelp, N4}) m->menuAction()->setEnabled(false);
}

void TformMain::EnableControls() {
    for (QAction* a : {tbtnDisconnect, tbtnRead, tbtnWrite, tbtnReadAll, tbtnWriteAll, tbtnDefault, tbtnDefaultAll, mnuUpdate})
        a->setEnabled(true);
    tv1->setEnabled(true);
    for (QMenu* m : {mnuFile, mnuConnections, mnuProperties, mnuHelp, N4}) m->menuAction()->setEnabled(true);
}

// --- bounds and shutdown --------------------------------------------------------------------

void TformMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!boundsRestored_) {
        boundsRestored_ = true;
        restoreBounds();
    }
}

std::optional<QRect> TformMain::FitBounds(qint64 left, qint64 top, qint64 right, qint64 bottom, const QRect& available) {
    if (right <= left || bottom <= top || available.isEmpty()) return std::nullopt;
    const qint64 width = std::min<qint64>(right - left, available.width());
    const qint64 height = std::min<qint64>(bottom - top, available.height());
    const qint64 x = std::clamp<qint64>(left, available.left(), available.left() + available.width() - width);
    const qint64 y = std::clamp<qint64>(top, available.top(), available.top() + available.height() - height);
    return QRect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(width), static_cast<int>(height));
}

void TformMain::restoreBounds() {
    // The bounds brought onto the screen they lie on, or onto the window's own when they lie on
    // none (a screen since taken away, or bounds of no screen at all); the frame stays on it
    // too, as far as it is known yet.
    const auto fitted = [this](qint64 left, qint64 top, qint64 right, qint64 bottom) {
        const auto middle = [](qint64 a, qint64 b) {
            return static_cast<int>(std::clamp<qint64>(a + (b - a) / 2, std::numeric_limits<int>::min(),
                                                       std::numeric_limits<int>::max()));
        };
        QScreen* onScreen = QGuiApplication::screenAt(QPoint(middle(left, right), middle(top, bottom)));
        if (!onScreen) onScreen = screen();
        const QRect frame = frameGeometry();
        const QRect client = geometry();
        const QRect available =
            onScreen ? onScreen->availableGeometry().adjusted(client.left() - frame.left(), client.top() - frame.top(),
                                                              client.right() - frame.right(), client.bottom() - frame.bottom())
                     : QRect();
        return FitBounds(left, top, right, bottom, available);
    };

    const TIniFile ini(folder_ + QStringLiteral("windows.ini"), TIniFile::MaxSmallFileSize);
    if (!ini.ReadWhole())
        LogLine(QStringLiteral("Не удалось прочитать файл windows.ini: %1. Окно открыто в размерах по умолчанию; файл "
                               "оставлен без изменений и при выходе не будет перезаписан")
                    .arg(ini.ReadError()));
    std::optional<QRect> bounds;
    const bool saved = ini.ReadBool(BoundsSection, QStringLiteral("Saved"), false);
    if (saved)
        bounds = fitted(ini.ReadInteger(BoundsSection, QStringLiteral("Left"), x()),
                        ini.ReadInteger(BoundsSection, QStringLiteral("Top"), y()),
                        ini.ReadInteger(BoundsSection, QStringLiteral("Right"), x() + width()),
                        ini.ReadInteger(BoundsSection, QStringLiteral("Bottom"), y() + height()));
    if (bounds) {
        setGeometry(*bounds);
    } else {
        // No bounds stored, or stored bounds that are no rectangle: the design bounds, fitted
        // onto the screen in the same way, so that a screen smaller than the design size holds
        // the window whole. Bounds that fit already are left alone, and so is the placement of
        // the window system.
        const QRect design = geometry();
        const std::optional<QRect> fit = fitted(design.left(), design.top(), design.left() + qint64{design.width()},
                                                design.top() + qint64{design.height()});
        if (fit && *fit != design) setGeometry(*fit);
    }
    if (saved && ini.ReadBool(BoundsSection, QStringLiteral("Maximized"), false))
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TformMain::saveBounds() {
    TIniFile ini(folder_ + QStringLiteral("windows.ini"), TIniFile::MaxSmallFileSize);
    // What was not read whole keeps every byte; the bounds of this run are not kept then.
    if (!ini.ReadWhole()) {
        QMessageBox::critical(this, QStringLiteral("Ошибка"),
                              QStringLiteral("Не удалось прочитать файл windows.ini: %1. Файл оставлен без изменений; "
                                             "положение и размер окна не сохранены.")
                                  .arg(ini.ReadError()));
        return;
    }
    const QRect r = isMaximized() ? normalGeometry() : geometry();
    ini.WriteInteger(BoundsSection, QStringLiteral("Left"), r.left());
    ini.WriteInteger(BoundsSection, QStringLiteral("Top"), r.top());
    ini.WriteInteger(BoundsSection, QStringLiteral("Right"), r.right() + 1);
    ini.WriteInteger(BoundsSection, QStringLiteral("Bottom"), r.bottom() + 1);
    ini.WriteBool(BoundsSection, QStringLiteral("Maximized"), isMaximized());
    ini.WriteBool(BoundsSection, QStringLiteral("Saved"), true);
    ini.UpdateFile();  // the bounds are a convenience; a failed write only loses them
}

void TformMain::closeEvent(QCloseEvent* event) {
    // Work that still uses the connection holds the close: it runs once that work has ended.
    if (!shutDown_ && heldRequests_->PutOff(THeldRequests::Close)) {
        event->ignore();
        return;
    }
    if (boundsRestored_) saveBounds();
    shutdown();
    event->accept();
}

void TformMain::setAsideUnreadableCurrentIni() {
    if (FIniFile->ReadWhole()) return;
    // Its bytes are kept: moved beside it, so that the pages' values of this run can be written
    // to a new current.ini at the end; where it cannot be moved it stays, and is not written.
    const QString path = FIniFile->FileName();
    const QString head = QStringLiteral("Не удалось прочитать файл настроек current.ini: %1. ").arg(FIniFile->ReadError());
    QString why;
    if (const std::optional<QString> movedTo = MoveAside(path, QStringLiteral(".unreadable"), why)) {
        FIniFile = std::make_unique<TIniFile>(path);
        LogLine(head + QStringLiteral("Файл перенесён без изменений в %1; страницы взяли значения по умолчанию, "
                                      "а при выходе программа запишет новый current.ini")
                           .arg(QFileInfo(*movedTo).fileName()));
    } else {
        LogLine(head + QStringLiteral("Файл оставлен без изменений и при выходе не будет перезаписан (перенести его не "
                                      "удалось: %1); страницы взяли значения по умолчанию")
                           .arg(why));
    }
}

bool TformMain::SavePagesToCurrentIni() {
    for (TformIncl* p : pages_) p->SaveToIni(*FIniFile);
    return FIniFile->UpdateFile();
}

void TformMain::shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    if (Timer1) Timer1->stop();
    // A read or write under way ends first and everything it queued reaches the pages, so that
    // current.ini holds what a read got and, for the values it did not get to, what the pages
    // showed before it; a page the read cleared is never saved so.
    stopWorker();
    drainPending();
    if (readClearings_) readClearings_->EndAll();
    if (!SavePagesToCurrentIni())
        QMessageBox::critical(this, QStringLiteral("Ошибка"),
                              QStringLiteral("Не удалось записать файл настроек current.ini: ") + FIniFile->ErrorString());
    else if (const QString keys = TKeyProtection::KeysNotSavedMessage(*FIniFile); !keys.isEmpty())
        QMessageBox::critical(this, QStringLiteral("Ошибка"), keys);
    if (Connected() || FMainThread) tbtnDisconnectClick();
    if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}
