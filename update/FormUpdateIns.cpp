/*
 * Implements the firmware offer window. Construction builds the widgets, stores the two images,
 * copies their versions into ImageVersion and adds them to the main window's title. Offer takes a
 * hold on the main window and shows the window. The update button stops the main worker and starts
 * a TUpdateThread on the module or panel image; that thread's reports drive the progress bar, the
 * time labels and the result text. All of this shares one piece of state, the main window's
 * UpdateMode (0, 1, 2 or 3), which the report methods set and btnExitClick reads to choose between
 * re-enabling the main window and reconnecting.
 */
#include "update/FormUpdateIns.h"

#include "engine/Controller.h"
#include "engine/DeviceText.h"
#include "engine/Conversions.h"
#include "engine/MainThread.h"
#include "engine/UiCalls.h"
#include "ui/FormMain.h"
#include "update/UpdateThread.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString Black = QStringLiteral("#000000");
const QString Green = QStringLiteral("#008000");
const QString Red = QStringLiteral("#FF0000");
const QString ExitCaption = QStringLiteral("Выйти без перепрошивки");

QLabel* boldLabel(const QString& name, int pointSizeDelta, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + pointSizeDelta);
    label->setFont(font);
    return label;
}

QLabel* label(const QString& name, const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

}  // namespace

// Among the customised hints there is no close-button hint, so the title bar shows no close
// button.
TformUpdateIns::TformUpdateIns(TformMain& main, const TFirmwareImage& panelImage, const TFirmwareImage& moduleImage)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      formMain(main),
      memRes(panelImage),
      memResRS485(moduleImage) {
    setObjectName(QStringLiteral("formUpdateIns"));
    setWindowTitle(QStringLiteral("Перепрошивка панели"));
    buildLayout();
    FormCreate();
}

TformUpdateIns::~TformUpdateIns() { stopFlashing(); }

void TformUpdateIns::buildLayout() {
    Label2 = label(QStringLiteral("Label2"), QStringLiteral("Текущая версия прошивки панели:"), this);
    lbOldName = boldLabel(QStringLiteral("lbOldName"), 4, this);
    Label1 = label(QStringLiteral("Label1"), QStringLiteral("Доступна следующая версия для перепрошивки:"), this);
    lbNewName = boldLabel(QStringLiteral("lbNewName"), 4, this);
    lbError = boldLabel(QStringLiteral("lbError"), 0, this);
    lbError->setWordWrap(true);
    lbTimeAfterHead = label(QStringLiteral("lbTimeAfterHead"), QStringLiteral("Времени прошло:"), this);
    lbTimeAfter = label(QStringLiteral("lbTimeAfter"), QString(), this);
    lbTimeLostHead = label(QStringLiteral("lbTimeLostHead"), QStringLiteral("Времени осталось:"), this);
    lbTimeLost = label(QStringLiteral("lbTimeLost"), QString(), this);
    RzProgressBar1 = new QProgressBar(this);
    RzProgressBar1->setObjectName(QStringLiteral("RzProgressBar1"));
    RzProgressBar1->setValue(0);
    btnUpdateVer = new QPushButton(QStringLiteral("Перепрошить панель"), this);
    btnUpdateVer->setObjectName(QStringLiteral("btnUpdateVer"));
    btnExit = new QPushButton(ExitCaption, this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    // Enter then does not trigger the exit button just because it has the focus.
    btnExit->setAutoDefault(false);
    connect(btnUpdateVer, &QPushButton::clicked, this, &TformUpdateIns::btnUpdateVerClick);
    connect(btnExit, &QPushButton::clicked, this, &TformUpdateIns::btnExitClick);

    auto* times = new QGridLayout;
    times->addWidget(lbTimeAfterHead, 0, 0);
    times->addWidget(lbTimeAfter, 0, 1);
    times->addWidget(lbTimeLostHead, 1, 0);
    times->addWidget(lbTimeLost, 1, 1);
    times->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnUpdateVer);
    buttons->addWidget(btnExit);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->addWidget(Label2);
    layout->addWidget(lbOldName);
    layout->addSpacing(8);
    layout->addWidget(Label1);
    layout->addWidget(lbNewName);
    layout->addSpacing(8);
    layout->addWidget(lbError);
    layout->addLayout(times);
    layout->addWidget(RzProgressBar1);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(480, 300);
}

void TformUpdateIns::FormCreate() {
    setUpdateMode(0);
    // An empty image leaves its two entries at -1; a version line that does not parse also gives
    // -1, through Major and Minor.
    if (!memRes.IsEmpty()) {
        ImageVersion[0] = memRes.Major();
        ImageVersion[1] = memRes.Minor();
    }
    if (!memResRS485.IsEmpty()) {
        ImageVersion[2] = memResRS485.Major();
        ImageVersion[3] = memResRS485.Minor();
    }
    // The module's version goes after "RS485" (character 26, a blank, gives way to the bracket),
    // the panel's at the end.
    QString title = formMain.windowTitle();
    // This runs once, from the constructor. A title shorter than 26 characters gets the module
    // version appended, because left(25) keeps the whole title and mid(26) is empty.
    if (ImageVersion[2] >= 0 && ImageVersion[3] >= 0)
        title = title.left(25) + QStringLiteral(" (") + memResRS485.VersionLine() + QStringLiteral(") ") + title.mid(26);
    if (ImageVersion[0] >= 0 && ImageVersion[1] >= 0)
        title += QStringLiteral(" (") + memRes.VersionLine() + QLatin1Char(')');
    formMain.setWindowTitle(title);
}

int TformUpdateIns::UpdateMode() const { return formMain.UpdateMode; }

void TformUpdateIns::setUpdateMode(int mode) { formMain.UpdateMode = mode; }

void TformUpdateIns::setError(const QString& text, const QString& colour) {
    lbError->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
    lbError->setText(text);
}

void TformUpdateIns::setTimeLabelsVisible(bool visible) {
    for (QLabel* l : {lbTimeAfterHead, lbTimeAfter, lbTimeLostHead, lbTimeLost}) l->setVisible(visible);
}

// This is false once stopFlashing has reset the pointer, even if a thread had run.
bool TformUpdateIns::Flashing() const { return FlashThread && !FlashThread->Finished(); }

void TformUpdateIns::Offer(bool exitEnabled) {
    // The hold is taken only when none is held, so a repeated offer keeps the first hold until
    // leave() releases it.
    if (!hold_) hold_.emplace(formMain.HoldConnection(QStringLiteral("будет закрыто окно «Перепрошивка панели»")));
    FormShow();
    // The window is centred only when it is not already on screen; a window that is showing keeps
    // its place.
    if (!isVisible()) {
        const QRect area = formMain.isVisible() ? formMain.frameGeometry() : screen()->availableGeometry();
        move(area.center() - rect().center());
    }
    show();
    raise();
    activateWindow();
    // This comes after FormShow, which enables the button, so the caller's choice wins.
    btnExit->setEnabled(exitEnabled);
}

void TformUpdateIns::FormShow() {
    setUpdateMode(0);
    formMain.setEnabled(false);
    formMain.DisableControls();
    btnUpdateVer->setEnabled(true);
    btnUpdateVer->setFocus();
    btnExit->setEnabled(true);
    btnExit->setText(ExitCaption);
    setTimeLabelsVisible(false);
    RzProgressBar1->setValue(0);
    Label1->show();
    lbNewName->show();
    setError(QString(), Black);
    imageFault_.clear();
    // Without a controller, the label keeps whatever text it showed before.
    if (const TController* c = formMain.Controller()) lbOldName->setText(DeviceText(c->VersionText));
    if (!memRes.VersionLine().isEmpty()) lbNewName->setText(memRes.VersionLine());
}

void TformUpdateIns::btnUpdateVerClick() {
    TController* c = formMain.Controller();
    if (!c) return;
    const bool bootLoader = c->VersionText.find("BootLdr") != std::string::npos;
    setUpdateMode(1);
    btnUpdateVer->setEnabled(false);
    // A device that answers from its boot loader cannot be left through the exit button while
    // flashing.
    btnExit->setEnabled(!bootLoader);
    btnExit->setText(ExitCaption);
    setError(QString(), Black);
    imageFault_.clear();
    setTimeLabelsVisible(true);
    try {
        // Only one thread may use the port: the worker ends before the flashing starts.
        if (TMainThread* worker = formMain.MainThread()) {
            worker->Stop();
            formMain.UiCalls()->WaitServing([worker] { return worker->Finished(); });
        }
        // A thread from an earlier attempt is stopped and joined before a new one takes its place.
        stopFlashing();
        auto thread = std::make_unique<TUpdateThread>(this, formMain.UiCalls());
        thread->SetVersionText(c->VersionText);
        // A device major of 100 or more gets the module image, for example 101; a smaller one,
        // such as 5, gets the panel image. The thread gets a pointer into this window's images;
        // the destructor stops the thread before those members are destroyed.
        thread->SetImage(c->Major >= 100 ? &memResRS485.Lines() : &memRes.Lines());
        thread->SetController(c);
        thread->SetStartTime(TUpdateThread::TClock::now());
        thread->Start();
        // FlashThread is set only after Start has returned, so an exception before that point
        // leaves it empty.
        FlashThread = std::move(thread);
    } catch (...) {
        // A start that fails is marked 3, so leaving takes the reconnect path and keeps the exit
        // button enabled.
        btnUpdateVer->setEnabled(false);
        btnExit->setEnabled(true);
        setUpdateMode(3);
    }
}

void TformUpdateIns::stopFlashing() {
    if (!FlashThread) return;
    FlashThread->Stop();
    // The thread may be waiting for one of its reports: keep serving them while it ends.
    formMain.UiCalls()->WaitServing([this] { return FlashThread->Finished(); });
    // Join runs only after Finished holds, so it does not wait for a thread that is still blocked
    // on a report.
    FlashThread->Join();
    FlashThread.reset();
}

void TformUpdateIns::btnExitClick() {
    // In mode 0 no thread of this attempt was started, so nothing needs to be stopped.
    if (UpdateMode() != 0) {
        try {
            stopFlashing();
        } catch (...) {
            // Leaving goes on whatever the thread's end raised.
        }
    }
    // The mode is read again because reports served while the thread ended can call MarkFailed or
    // ShowSuccess and change it.
    const int mode = UpdateMode();
    if (mode == 0) {
        // The offer is declined.
        formMain.setEnabled(true);
        leave();
        if (TController* c = formMain.Controller()) c->EndBusy();
        return;
    }
    // Failed, or stopped while under way (also before the thread's first step): reconnect and
    // let the user check the connection settings. Flashed: reconnect with the stored ones.
    if (mode != 3) btnExit->setEnabled(false);
    formMain.setEnabled(true);
    formMain.EnableControls();
    // The status text is cleared whenever the window is left after a start, including after
    // ShowSuccess wrote the new version into it.
    if (auto* panel = formMain.findChild<QLabel*>(QStringLiteral("StatusPanel1"))) panel->clear();
    leave();
    // The connection is always closed first, so a reconnect starts from no connection.
    formMain.tbtnDisconnectClick();
    // A close asked for while the window was shown runs now: no new connection before it.
    if (!formMain.CloseRequested()) formMain.tbtnConnectClick();
}

void TformUpdateIns::leave() {
    // The hold is released only after the window is hidden, so the close and disconnect that were
    // waiting run without it on screen.
    hide();
    hold_.reset();
}

void TformUpdateIns::reject() {}

void TformUpdateIns::closeEvent(QCloseEvent* event) { event->ignore(); }

// --- reports of the flashing thread ---------------------------------------------------------

void TformUpdateIns::MarkFailed() { setUpdateMode(2); }

void TformUpdateIns::SetProgressTotal(int imageLines) {
    RzProgressBar1->setRange(0, (imageLines - 1) / 4 + 103);
}

void TformUpdateIns::StepProgress() {
    // The value is capped at the maximum, so extra steps leave a full bar.
    RzProgressBar1->setValue(std::min(RzProgressBar1->value() + 1, RzProgressBar1->maximum()));
}

void TformUpdateIns::CompleteProgress() { RzProgressBar1->setValue(RzProgressBar1->maximum()); }

void TformUpdateIns::ShowElapsed(qint64 seconds) {
    // A negative count is shown as 0, because a negative value would wrap in the unsigned
    // conversion.
    lbTimeAfter->setText(DurationText(static_cast<uint32_t>(std::max<qint64>(seconds, 0))));
}

// ShowRemaining uses this when nothing is done yet, so the remaining label then shows the elapsed
// time.
void TformUpdateIns::ShowElapsedInRemaining(qint64 seconds) {
    lbTimeLost->setText(DurationText(static_cast<uint32_t>(std::max<qint64>(seconds, 0))));
}

void TformUpdateIns::ShowRemaining(qint64 elapsedSeconds) {
    const int done = RzProgressBar1->value() - RzProgressBar1->minimum();
    if (done <= 0) {
        // No part done yet: there is nothing to estimate from.
        ShowElapsedInRemaining(elapsedSeconds);
        return;
    }
    const int left = std::max(RzProgressBar1->maximum() - RzProgressBar1->value(), 0);
    // Rounded to the nearest second, halves to even (the default rounding mode).
    const double remaining = std::nearbyint(static_cast<double>(elapsedSeconds) / done * left);
    lbTimeLost->setText(DurationText(static_cast<uint32_t>(std::max(remaining, 0.0))));
}

void TformUpdateIns::ShowEnteringBoot() { setError(QStringLiteral("Идет переход в режим перепрошивки..."), Black); }

void TformUpdateIns::ShowErasing() { setError(QStringLiteral("Идет очистка памяти..."), Black); }

void TformUpdateIns::ShowLoading() { setError(QStringLiteral("Идет загрузка новой версии прошивки..."), Black); }

void TformUpdateIns::DisableExit() { btnExit->setEnabled(false); }

void TformUpdateIns::ShowSuccess() {
    // Mode 3 makes leaving take the reconnect path.
    setUpdateMode(3);
    btnUpdateVer->setEnabled(false);
    if (auto* panel = formMain.findChild<QLabel*>(QStringLiteral("StatusPanel1"))) panel->setText(lbNewName->text());
    // The version just flashed becomes the current one, so the "available" pair is hidden.
    lbOldName->setText(lbNewName->text());
    Label1->hide();
    lbNewName->hide();
    btnExit->setText(QStringLiteral("Завершить перепрошивку"));
    btnExit->setEnabled(true);
    setError(QStringLiteral("Перепрошивка успешно завершена!"), Green);
}

// The fault is only stored here; ShowFailure shows it, and FormShow and the update button clear
// it.
void TformUpdateIns::ShowImageFault(const QString& fault) { imageFault_ = fault; }

void TformUpdateIns::ShowFailure() {
    // The failure text is shown only in mode 2. After a success, or after a thread that stopped
    // before MarkFailed, the window stays as it is.
    if (UpdateMode() != 2) return;
    QString text = QStringLiteral("В процессе перепрошивки возникли ошибки!");
    if (!imageFault_.isEmpty())
        text += QStringLiteral("\nОбраз прошивки не подходит, в устройство ничего не отправлено. ") + imageFault_;
    setError(text, Red);
    btnUpdateVer->setEnabled(false);
    btnExit->setEnabled(true);
}
