/*
 * StandInHost builds an offscreen Qt window with named tool buttons, menu actions, a tree, a memo
 * and named pages of child controls, and answers the engine's host calls. Each call is recorded as
 * a text line under a lock, calls off the UI thread are counted, and some calls have a small
 * visible effect such as refilling the tree or hiding a page. Tests find controls by name through
 * WindowControl and PageControl, read the recorded calls with Calls, pull queued output elements
 * with Drain and run the UI loop with Serve until a condition holds. EmulatedLine connects a
 * DeviceEmulator to a TComPortWorker whose log lines go into the host's memo through a
 * TLogMemoWriter.
 */
#include "StandInHost.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>

#include <thread>

// argc and argv are static because QApplication keeps a reference to argc for its whole life; only
// the first call creates the application, and later calls return at once.
void EnsureTestApplication() {
    static int argc = 1;
    static char name[] = "test_engine";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance()) return;
    // The offscreen platform is set only when QT_QPA_PLATFORM is unset, so an environment that
    // chooses a platform keeps its choice.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // A function-local static, so the one application lives until the program ends.
    static QApplication app(argc, argv);
}

// Polls every millisecond without processing Qt events; it ends when done() holds or the deadline
// passes.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // done() is checked once more, so a condition that becomes true right at the deadline still
    // counts as success.
    return done();
}

namespace {

// A control of the kind its name prefix tells.
QWidget* MakeControl(const QString& name, QWidget* parent) {
    // The order of the tests matters: cbACIDcode must be matched before the general "cb" prefix,
    // or it would become a check box instead of a combo box.
    QWidget* w = nullptr;
    if (name.startsWith(QLatin1String("lb")) || name.startsWith(QLatin1String("Label")))
        w = new QLabel(parent);
    else if (name.startsWith(QLatin1String("et")) || name.startsWith(QLatin1String("me")))
        w = new QLineEdit(parent);
    else if (name == QLatin1String("cbACIDcode"))
        w = new QComboBox(parent);
    else if (name.startsWith(QLatin1String("cb")))
        w = new QCheckBox(parent);
    else if (name.startsWith(QLatin1String("rb")))
        w = new QRadioButton(parent);
    else if (name.startsWith(QLatin1String("RzGroupBox")) || name.startsWith(QLatin1String("rg")))
        w = new QGroupBox(parent);
    else if (name.startsWith(QLatin1String("bt")) || name.startsWith(QLatin1String("Button")))
        w = new QPushButton(parent);
    else
        w = new QWidget(parent);  // the loop page's sliders
    w->setObjectName(name);
    return w;
}

// Builds the nine edit names etNomZone11 to etNomZone33, with the first digit from the outer loop
// and the second from the inner loop.
QStringList ResistorEdits() {
    QStringList names;
    for (int r = 1; r <= 3; ++r)
        for (int l = 1; l <= 3; ++l) names << QStringLiteral("etNomZone%1%2").arg(r).arg(l);
    return names;
}

}  // namespace

// Builds the main window and its controls, then sets the tree and the shown page to the start-up
// state.
StandInHost::StandInHost() {
    EnsureTestApplication();
    window_ = std::make_unique<QWidget>();
    window_->setObjectName(QStringLiteral("formMain"));
    ui_ = std::make_unique<TUiCalls>();

    const QStringList toolButtons{"tbtnConnect",  "tbtnDisconnect", "tbtnRead",    "tbtnReadAll",
                                  "tbtnWrite",    "tbtnWriteAll",   "tbtnDefault", "tbtnDefaultAll"};
    for (const QString& name : toolButtons) {
        auto* b = new QToolButton(window_.get());
        b->setObjectName(name);
        // Of the tool buttons, only tbtnConnect starts enabled, since nothing is connected yet.
        b->setEnabled(name == QLatin1String("tbtnConnect"));
        windowControls_.insert(name, b);
    }
    const QStringList menuItems{"mnuFile", "mnuConnections", "mnuConnect",    "mnuDisconnect", "N4",
                                "mnuUpdate", "mnuProperties", "N1",          "N2",            "mnuHelp"};
    for (const QString& name : menuItems) {
        auto* a = new QAction(window_.get());
        a->setObjectName(name);
        // Only mnuDisconnect, N1 and N2 start disabled.
        a->setEnabled(name != QLatin1String("mnuDisconnect") && name != QLatin1String("N1") &&
                      name != QLatin1String("N2"));
        windowControls_.insert(name, a);
    }
    tree_ = new QTreeWidget(window_.get());
    tree_->setObjectName(QStringLiteral("tv1"));
    windowControls_.insert(tree_->objectName(), tree_);
    auto* memo = new QPlainTextEdit(window_.get());
    memo->setObjectName(QStringLiteral("Memo1"));
    windowControls_.insert(memo->objectName(), memo);

    addPage(QStringLiteral("formCommon"),
            {"btLamptest", "lbMasterKey", "meMasterKey", "RzGroupBox2", "RzGroupBox5", "RzGroupBox6", "RzGroupBox7",
             "Label1", "Label4", "rbAlarmBtnOn4", "rgSyr"});
    addPage(QStringLiteral("formZones"), {});
    addPage(QStringLiteral("formPartitions"),
            {"etSyr", "lbSyr", "meCA", "lbCA", "lbWithoutLimit", "cbWithoutLimit", "lbSyr1", "cbSyr1"});
    addPage(QStringLiteral("formACPs"),
            ResistorEdits() + QStringList{"tsn1", "tsn2", "tsn3", "ts2n1", "ts2n2", "ts2n3"});
    addPage(QStringLiteral("formCodes"), {});
    addPage(QStringLiteral("formKbds"), {"lbACIDcode", "cbACIDcode"});
    addPage(QStringLiteral("FormHistory"), {"btnBackward", "Button2", "btnClear"});

    // Start-up state: the panel list in the tree and the general page shown.
    SetPageTree(false);
    // SetPageTree recorded a call during construction; clearing the list means tests see only the
    // calls made after the host was built.
    calls_.clear();
    shown_.store(Page(QStringLiteral("formCommon")));
}

StandInHost::~StandInHost() {
    ui_->Abort();
}

// Creates a page under the main window and indexes its controls by lower-cased name, so
// PageControl matches names without regard to case.
QWidget* StandInHost::addPage(const QString& name, const QStringList& controls) {
    auto* page = new QWidget(window_.get());
    page->setObjectName(name);
    QHash<QString, QObject*> index;
    for (const QString& control : controls) {
        QWidget* w = MakeControl(control, page);
        // Buttons that only a connection enables.
        if (QStringList{"btLamptest", "btnBackward", "Button2", "btnClear"}.contains(control)) w->setEnabled(false);
        index.insert(control.toLower(), w);
    }
    // Pages are indexed by their own pointer; PageControl on any other object finds nothing.
    pageIndex_.insert(page, index);
    pages_.append(page);
    return page;
}

QObject* StandInHost::WindowControl(const QString& name) { return windowControls_.value(name, nullptr); }

QObject* StandInHost::PageControl(QObject* page, const QString& name) {
    const auto it = pageIndex_.constFind(page);
    // An unknown page or control name gives nullptr.
    return it == pageIndex_.constEnd() ? nullptr : it->value(name.toLower(), nullptr);
}

void StandInHost::record(const QString& call) {
    // A call made off the UI thread is counted before the line is appended.
    if (!ui_->IsUiThread()) ++offThread_;
    std::lock_guard guard(callsLock_);
    calls_.append(call);
}

QStringList StandInHost::Calls() const {
    // Returns a copy taken under the lock, so tests can read it while other threads record.
    std::lock_guard guard(callsLock_);
    return calls_;
}

void StandInHost::SetPageTree(bool module) {
    record(module ? QStringLiteral("SetPageTree(module)") : QStringLiteral("SetPageTree(panel)"));
    // The module tree has three top-level nodes and the panel tree has five; clearing first keeps
    // nodes from the other layout from piling up.
    const QStringList nodes = module ? QStringList{"Общие", "Настройки Торвикс", "История"}
                                     : QStringList{"Общие", "Параметры шлейфов", "Настройки разделов", "Шлейфы", "Коды"};
    tree_->clear();
    for (const QString& text : nodes) tree_->addTopLevelItem(new QTreeWidgetItem(QStringList{text}));
}

int StandInHost::PageTreeNodeCount() {
    record(QStringLiteral("PageTreeNodeCount"));
    return tree_->topLevelItemCount();
}

void StandInHost::SetTreeHideSelection(bool hide) {
    record(QStringLiteral("SetTreeHideSelection(%1)").arg(hide));
}

void StandInHost::SelectFirstTreeNode() {
    record(QStringLiteral("SelectFirstTreeNode"));
    tree_->setCurrentItem(tree_->topLevelItem(0));
    // Selecting the first node also marks the formCommon page as shown, as in the constructor.
    shown_.store(Page(QStringLiteral("formCommon")));
}

void StandInHost::SetBusyCursor(bool busy) {
    // The optional hook runs before the call is recorded, so a hook that inspects Calls does not
    // yet see this call.
    if (OnBusyCursor) OnBusyCursor(busy);
    record(QStringLiteral("SetBusyCursor(%1)").arg(busy));
}

void StandInHost::HidePage(QObject* page) {
    record(QStringLiteral("HidePage(%1)").arg(page ? page->objectName() : QString()));
    if (auto* w = qobject_cast<QWidget*>(page)) w->hide();
}

void StandInHost::ClearHistoryGrid() { record(QStringLiteral("ClearHistoryGrid")); }

// Always answers false and records nothing.
bool StandInHost::KeepReadNumber(QObject*, const QString&, int) { return false; }

// Runs the optional hook, records the call and returns a default-constructed TRulesOutcome.
TRulesOutcome StandInHost::ApplyLoopAndPartitionRules() {
    if (OnLoopRules) OnLoopRules();
    record(QStringLiteral("ApplyLoopAndPartitionRules"));
    return {};
}

int StandInHost::UnlistedEventItem(int loop, const QString& code) {
    record(QStringLiteral("UnlistedEventItem(%1|%2)").arg(loop).arg(code));
    return -1;  // the stand-in zones page has no event lists
}

void StandInHost::ShowWaitWindow(bool show) { record(QStringLiteral("ShowWaitWindow(%1)").arg(show)); }

void StandInHost::ShowMessageBox(const QString& caption, const QString& text) {
    record(QStringLiteral("ShowMessageBox(%1|%2)").arg(caption, text));
}

bool StandInHost::PanelImageVersion(int& major, int& minor) {
    record(QStringLiteral("PanelImageVersion"));
    // Without ImageVersion set, returns false and leaves major and minor untouched.
    if (!ImageVersion) return false;
    major = ImageVersion->first;
    minor = ImageVersion->second;
    return true;
}

void StandInHost::ShowUpdateWindow(bool exitEnabled) {
    record(QStringLiteral("ShowUpdateWindow(%1)").arg(exitEnabled));
}

void StandInHost::ResetUpdateMode() {
    if (OnResetUpdateMode) OnResetUpdateMode();
    record(QStringLiteral("ResetUpdateMode"));
}

// Takes every pending element from the host's queue and copies its kind, target object name, text
// and number into plain QueuedElement values, stopping when PeekKind reports 0.
std::vector<QueuedElement> StandInHost::Drain() {
    std::vector<QueuedElement> taken;
    TOutElement* e = nullptr;
    // A null target gives an empty name instead of a dereference.
    auto name = [](const QObject* o) { return o ? o->objectName() : QString(); };
    while (out_.PeekKind() != 0) {
        const uint8_t kind = out_.TakeNext(e);
        QueuedElement q;
        q.Kind = kind;
        switch (kind) {
        case 1: {
            auto* m = static_cast<TMemoOut*>(e);
            q.Target = name(m->Memo);
            q.Text = m->Text;
            break;
        }
        case 2:
        // Kinds 2 and 11 are both held in TControlOut elements, so they share one branch.
        case 11: {
            auto* c = static_cast<TControlOut*>(e);
            q.Target = name(c->Control);
            q.Text = c->Text;
            break;
        }
        case 3: {
            auto* c = static_cast<TCompOut*>(e);
            q.Target = name(c->Component);
            q.Text = c->Text;
            break;
        }
        case 6: {
            auto* s = static_cast<TTriSliderOut*>(e);
            q.Target = name(s->Slider);
            q.Text = s->Text;
            q.Value = s->Value;
            break;
        }
        case 9: q.Text = static_cast<TMsgOut*>(e)->Text; break;
        case 10: {
            auto* s = static_cast<TStatusOut*>(e);
            q.Text = s->Text;
            q.Value = s->Panel;
            break;
        }
        // Other kinds, such as 7 and 13, keep only their Kind; their fields are not copied.
        default: break;
        }
        taken.push_back(q);
    }
    return taken;
}

bool StandInHost::Serve(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // WaitServing runs until done() holds or the deadline passes, whichever comes first.
    ui_->WaitServing([&] { return done() || std::chrono::steady_clock::now() >= deadline; });
    // The result is done() itself, so reaching the timeout returns false.
    return done();
}

EmulatedLine::EmulatedLine(StandInHost& host, DeviceEmulator::Kind kind, const std::string& panelKey,
                           const std::string& moduleKey)
    : Device(kind, 1, 0x0A, panelKey, moduleKey), Log(host.WindowControl(QStringLiteral("Memo1")), host.OutArray()) {
    // The emulator is started before the worker is created, so its slave path exists when the
    // worker opens it.
    Device.Start();
    // The worker logs through Log, which writes each line into the host's Memo1 through the host's
    // output queue.
    Worker = std::make_unique<TComPortWorker>(Device.SlavePath(), 0, &Log);
    Worker->ReopenPort();
}

EmulatedLine::~EmulatedLine() {
    // The worker is destroyed first, so it is no longer using the port when the emulator is
    // stopped.
    Worker.reset();
    Device.Stop();
}
