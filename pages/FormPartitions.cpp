/*
 * Runs the partition settings page: one grid row per partition (number, state, quick arming 1 and
 * 2, waiting for an empty log, siren, 24-hour, fire, exit delay), the group of partitions assigned
 * to the EXIT button, and the common event-count and siren settings. Controls registered with
 * AddControl are loaded, saved and defaulted by the base page. The handlers here keep 24-hour and
 * fire apart, force and lock quick arming and state, and pass zone and EXIT-button rules to
 * TLoopRules. Most handlers do nothing until the end of the first LoadFromIni sets HandlersActive,
 * and the fire handler clears Allow24hReset while it unchecks the 24-hour box.
 */
#include "pages/FormPartitions.h"
#include "pages/PageControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QVBoxLayout>

#include "engine/FirmwareVersion.h"
#include "engine/PageCaptions.h"
#include "pages/LoopRules.h"
#include "pages/ThreeDigitEdit.h"
#include "ui/IniFile.h"

namespace {

// Upper bound handed to Normalise for every exit-delay field.
constexpr int kMaxExitDelay = 254;
// Indexed by state number: 0 disarmed, 1 armed, 2 there was an alarm; the state text and the state
// combo items share this order, so setState can drive both with one index.
const QString kStates[] = {QStringLiteral("Снято"), QStringLiteral("Под охраной"), QStringLiteral("Была тревога")};
// Default exit delay and the value forced onto a fire partition.
const QString kNoDelay = QStringLiteral("000");

// Grid columns of the partition rows.
enum Column { Num, State, Quick1, Quick2, Empty, Siren, Hours24, Fire, ExitDelay, ColumnCount };
// Widths of the cell frames under the check boxes, quick arming 1 to fire.
constexpr int kFrameWidths[] = {53, 53, 88, 48, 48, 63};
// Rows 0 and 1 hold the two-row header, so partition i sits in grid row 2 + i.
constexpr int kFirstRow = 2;

// The number a handler reads from its sender's name at `pos`; 0 when there is none.
int numberAt(const QObject* sender, int pos) { return sender->objectName().mid(pos, 1).toInt(); }

}  // namespace

// Builds all controls, sets the handler flags, then wires each row's handlers with lambdas that
// capture the sending box, because the handlers read the partition number from the sender's name.
TformPartitions::TformPartitions(QWidget* parent) : TformIncl(QStringLiteral("formPartitions"), parent)
{
    setWindowTitle(QStringLiteral("Настройки разделов"));
    buildControls();
    FormCreate();

    for (int i = 0; i < PartitionCount; ++i) {
        QCheckBox* hours24 = cb24h[i];
        // toggled also fires on programmatic setChecked, so these handlers run during loads and
        // during the other handlers; each guards itself with HandlersActive or LoadingValues.
        connect(hours24, &QCheckBox::toggled, this, [this, hours24] { cb24h1Click(hours24); });
        QCheckBox* fire = cbFire[i];
        connect(fire, &QCheckBox::toggled, this, [this, fire] { cbFire1Click(fire); });
        QCheckBox* exitBox = CheckBox[i];
        connect(exitBox, &QCheckBox::toggled, this, [this, exitBox] { CheckBox1Click(exitBox); });
        TThreeDigitEdit* exitDelay = meIN[i];
        connect(exitDelay, &QLineEdit::textChanged, this, [this, exitDelay] { meIN1Change(exitDelay); });
    }
    connect(cbWithoutLimit, &QCheckBox::toggled, this, &TformPartitions::cbWithoutLimitClick);
    connect(meCA, &QLineEdit::textChanged, this, &TformPartitions::meCAChange);
    connect(etSyr, &QLineEdit::textChanged, this, &TformPartitions::etSyrChange);
    BuildNameIndex();
}

void TformPartitions::FormCreate()
{
    // Off until the end of LoadFromIni, so the 24-hour and fire rules stay quiet while values are
    // first being put into the boxes.
    HandlersActive = false;
    // Lets the 24-hour handler undo its locks on unchecking; only the fire handler turns it off,
    // and only for the duration of its own changes.
    Allow24hReset = true;
}

// --- construction ----------------------------------------------------------------------------

void TformPartitions::buildControls()
{
    QWidget* content = Content();
    // The outer group needs a vertical layout of its own, because buildRows and buildCommon append
    // to it through outer->layout().
    auto* outer = Named(new QGroupBox(QStringLiteral("Настройки разделов"), content), QStringLiteral("GroupBox1"));
    auto* pageLayout = new QVBoxLayout(content);
    pageLayout->setContentsMargins(8, 8, 8, 8);
    pageLayout->addWidget(outer);
    pageLayout->addStretch();

    auto* outerLayout = new QVBoxLayout(outer);
    outerLayout->setContentsMargins(10, 12, 10, 10);
    outerLayout->setSpacing(8);
    buildRows(outer);
    buildCommon(outer);
}

void TformPartitions::buildRows(QWidget* outer)
{
    auto* rowsLayout = new QHBoxLayout;
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(4);

    // Single-column headers span both header rows; only quick arming splits into a caption row and
    // a "1"/"2" row.
    grid->addWidget(HeaderLabel(QStringLiteral("№ раздела"), "lbNumHead", outer), 0, Num, 2, 1);
    grid->addWidget(HeaderLabel(QStringLiteral("Состояние"), "lbStateHead", outer), 0, State, 2, 1);
    lbQuick1Head = HeaderLabel(QStringLiteral("Быстрая постановка"), "lbQuick1Head", outer);
    grid->addWidget(lbQuick1Head, 0, Quick1, 1, 2);
    Label1 = HeaderLabel(QStringLiteral("1"), "Label1", outer);
    grid->addWidget(Label1, 1, Quick1);
    Label2 = HeaderLabel(QStringLiteral("2"), "Label2", outer);
    grid->addWidget(Label2, 1, Quick2);
    // Heads the quick-arming-2 column alone in the narrow layout.
    Label4 = HeaderLabel(QStringLiteral("Быстрая постановка"), "Label4", outer);
    // Starts hidden because the page starts in the full layout; setQuickLayout(false) shows it and
    // hides the three headers it replaces.
    Label4->hide();
    grid->addWidget(Label4, 0, Quick2, 2, 1);
    lbEmptyHead = HeaderLabel(QStringLiteral("Ожидание пустого журнала"), "lbEmptyHead", outer);
    grid->addWidget(lbEmptyHead, 0, Empty, 2, 1);
    grid->addWidget(HeaderLabel(QStringLiteral("Сирена\n(ОК2)"), "lbSirenHead", outer), 0, Siren, 2, 1);
    grid->addWidget(HeaderLabel(QStringLiteral("24 часа"), "lb24hHead", outer), 0, Hours24, 2, 1);
    grid->addWidget(HeaderLabel(QStringLiteral("Пожарный"), "lbFireHead", outer), 0, Fire, 2, 1);
    grid->addWidget(HeaderLabel(QStringLiteral("Задержка на выход (сек.)"), "lbTimeINHead", outer), 0, ExitDelay, 2, 1);

    for (int i = 0; i < PartitionCount; ++i) {
        auto* number = Named(new QLabel(QString::number(i + 1), outer), Numbered("lbNum", i + 1));
        number->setAlignment(Qt::AlignCenter);
        grid->addWidget(number, kFirstRow + i, Num);
    }
    // The frames first, so that the check boxes added later lie over them.
    for (int column = 0; column < 6; ++column)
        for (int i = 0; i < PartitionCount; ++i) {
            // Frames are numbered column by column, so Edit[0] to Edit[PartitionCount - 1] lie
            // under quick arming 1 and Edit[column * PartitionCount + i] under the column-th
            // check-box column.
            const int n = column * PartitionCount + i;
            auto* frame = Named(new QLineEdit(outer), Numbered("Edit", n + 1));
            // Read-only, disabled and unfocusable: the frame is only drawn behind the check box
            // and never takes input.
            frame->setReadOnly(true);
            frame->setEnabled(false);
            frame->setFixedWidth(kFrameWidths[column]);
            frame->setFocusPolicy(Qt::NoFocus);
            Edit[n] = frame;
            grid->addWidget(frame, kFirstRow + i, Quick1 + column);
        }

    // Value controls in the page's component order: column by column, partition 1 to 6.
    for (int i = 0; i < PartitionCount; ++i) {
        // The third argument is the value restored by SetDefaults, here the disarmed text.
        etState[i] = AddControl(Named(new QLineEdit(kStates[0], outer), Numbered("etState", i + 1), kStates[0]));
        etState[i]->setEnabled(false);
        etState[i]->setFixedWidth(112);
        grid->addWidget(etState[i], kFirstRow + i, State);
    }
    for (int i = 0; i < PartitionCount; ++i) {
        // Lies over the state text; usable only when the ini file asks for it.
        cbState[i] = AddControl(Named(new QComboBox(outer), Numbered("cbState", i + 1)));
        for (const QString& state : kStates)
            cbState[i]->addItem(state);
        cbState[i]->setCurrentIndex(0);
        cbState[i]->setEnabled(false);
        cbState[i]->setFixedWidth(112);
        grid->addWidget(cbState[i], kFirstRow + i, State);
    }
    // One table for the six check-box columns lets one loop create them in page component order,
    // each with the default "false".
    const struct {
        const char* prefix;
        QCheckBox** boxes;
        Column column;
    } boxColumns[] = {{"cbQuick1", cbQuick1, Quick1}, {"cbQuick2", cbQuick2, Quick2}, {"cbEmpty", cbEmpty, Empty},
                      {"cbSiren", cbSiren, Siren},    {"cb24h", cb24h, Hours24},      {"cbFire", cbFire, Fire}};
    for (const auto& c : boxColumns)
        for (int i = 0; i < PartitionCount; ++i) {
            c.boxes[i] = AddControl(Named(new QCheckBox(outer), Numbered(c.prefix, i + 1), QStringLiteral("false")));
            grid->addWidget(c.boxes[i], kFirstRow + i, c.column, Qt::AlignCenter);
        }
    for (int i = 0; i < PartitionCount; ++i)
        cbFire[i]->setProperty("tag", i + 1);
    for (int i = 0; i < PartitionCount; ++i) {
        meIN[i] = AddControl(Named(new TThreeDigitEdit(outer), Numbered("meIN", i + 1), kNoDelay));
        meIN[i]->setText(kNoDelay);
        grid->addWidget(meIN[i], kFirstRow + i, ExitDelay, Qt::AlignCenter);
    }
    grid->setColumnMinimumWidth(ExitDelay, 96);

    auto* exitGroup = Named(new QGroupBox(QStringLiteral(" Разделы назначенные на кнопку \"EXIT\""), outer),
                            QStringLiteral("GroupBox2"));
    auto* exitLayout = new QHBoxLayout(exitGroup);
    exitLayout->setSpacing(18);
    for (int i = 0; i < PartitionCount; ++i) {
        CheckBox[i] = AddControl(Named(new QCheckBox(QString::number(i + 1), exitGroup), Numbered("CheckBox", i + 1),
                                       QStringLiteral("false")));
        exitLayout->addWidget(CheckBox[i]);
    }
    exitLayout->addStretch();

    rowsLayout->addLayout(grid);
    rowsLayout->addStretch();
    // Relies on buildControls having given `outer` its QVBoxLayout before calling here.
    auto* layout = static_cast<QBoxLayout*>(outer->layout());
    layout->addLayout(rowsLayout);
    layout->addWidget(exitGroup);
}

void TformPartitions::buildCommon(QWidget* outer)
{
    auto* common = Named(new QGroupBox(QStringLiteral("Общие настройки разделов"), outer), QStringLiteral("GroupBox3"));
    auto* grid = new QGridLayout(common);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);

    lbCA = Named(new QLabel(QStringLiteral("Количество событий по разделу"), common), QStringLiteral("lbCA"));
    // Default 010 matches the lower bound meCAChange normalises to.
    meCA = AddControl(Named(new TThreeDigitEdit(common), QStringLiteral("meCA"), QStringLiteral("010")));
    meCA->setText(QStringLiteral("010"));
    lbWithoutLimit = Named(new QLabel(QStringLiteral("Количество событий по разделу без ограничений"), common),
                           QStringLiteral("lbWithoutLimit"));
    cbWithoutLimit = AddControl(Named(new QCheckBox(common), QStringLiteral("cbWithoutLimit"), QStringLiteral("false")));
    lbSyr = Named(new QLabel(QStringLiteral("Длительность сирены (сек.)"), common), QStringLiteral("lbSyr"));
    // Default 030 matches etSyrChange's lower bound.
    etSyr = AddControl(Named(new TThreeDigitEdit(common), QStringLiteral("etSyr"), QStringLiteral("030")));
    etSyr->setText(QStringLiteral("030"));
    lbSyr1 = Named(new QLabel(QStringLiteral("Выключение сирены при нажатии кнопки \"Отмена\""), common),
                   QStringLiteral("lbSyr1"));
    // No default: restoring the defaults leaves it as it is.
    cbSyr1 = AddControl(Named(new QCheckBox(common), QStringLiteral("cbSyr1")));

    // Label and control pairs go into grid rows 0 to 3, label in column 0 and control in column 1.
    const std::pair<QLabel*, QWidget*> rows[] = {{lbCA, meCA}, {lbWithoutLimit, cbWithoutLimit}, {lbSyr, etSyr}, {lbSyr1, cbSyr1}};
    int row = 0;
    for (const auto& [label, control] : rows) {
        grid->addWidget(label, row, 0);
        grid->addWidget(control, row, 1, Qt::AlignLeft);
        // Shown by the post-connect layout as the firmware allows.
        label->hide();
        control->hide();
        ++row;
    }
    // The stretch in column 2 keeps the controls packed to the left.
    grid->setColumnStretch(2, 1);

    auto* note = Named(new QLabel(QStringLiteral("* если длительность сирены установлена равной 255 сек., то сирена будет "
                                                 "работать до снятия раздела с охраны.\n\n* 24-часовой раздел не будет "
                                                 "иметь кода постановки/снятия."),
                                  outer),
                       QStringLiteral("Label3"));
    note->setWordWrap(true);

    auto* layout = static_cast<QBoxLayout*>(outer->layout());
    layout->addWidget(common);
    layout->addWidget(note);
}

// --- operations ------------------------------------------------------------------------------

bool TformPartitions::IsFirePartition(int partition) const
{
    // Partition numbers are 1-based; anything outside 1..PartitionCount counts as not fire.
    return partition >= 1 && partition <= PartitionCount && cbFire[partition - 1]->isChecked();
}

// Hands the page to TLoopRules, which applies the EXIT-button rules to its controls.
void TformPartitions::UpdateExitButtonBoxes() { TLoopRules(this).UpdateExitButtonBoxes(); }

// Quick arming 1 is hidden only by the narrow layout, so this reports which layout is in force.
bool TformPartitions::Quick1Shown() const { return !cbQuick1[0]->isHidden(); }

void TformPartitions::applyPartitionType(int partition)
{
    TLoopRules(this).ApplyPartitionType(partition, IsFirePartition(partition));
}

bool TformPartitions::any24h() const
{
    // Feeds the siren bound: one 24-hour partition lowers the siren maximum to 254.
    for (const QCheckBox* box : cb24h)
        if (box->isChecked())
            return true;
    return false;
}

void TformPartitions::setState(int index, int state)
{
    // state must be 0, 1 or 2; the text and the combo are kept in step so either view shows the
    // same state.
    etState[index]->setText(kStates[state]);
    cbState[index]->setCurrentIndex(state);
}

// --- handlers --------------------------------------------------------------------------------

void TformPartitions::cb24h1Click(QCheckBox* sender)
{
    // The number follows "cb24h", e.g. "cb24h4" gives 4; a name without a digit there gives 0 and
    // is ignored.
    const int p = numberAt(sender, 5);
    if (!HandlersActive || p < 1 || p > PartitionCount)
        return;
    const int i = p - 1;
    if (cb24h[i]->isChecked()) {
        // A 24-hour partition is armed with both quick armings on and locked, and it cannot also
        // be fire.
        for (QCheckBox* quick : {cbQuick1[i], cbQuick2[i]}) {
            quick->setChecked(true);
            quick->setEnabled(false);
        }
        setState(i, 1);
        cbFire[i]->setEnabled(false);
        // A 24-hour partition is never disarmed, so the siren cannot run "until disarmed".
        if (etSyr->text() == QLatin1String("255"))
            etSyr->setText(QStringLiteral("254"));
    } else if (Allow24hReset) {
        cbQuick1[i]->setEnabled(true);
        cbQuick2[i]->setEnabled(true);
        setState(i, 0);
        cbFire[i]->setEnabled(true);
    }
    // Runs after any checked-state change, including a skipped reset, so the loop rules always see
    // the final box states.
    applyPartitionType(p);
    UpdateExitButtonBoxes();
}

void TformPartitions::cbFire1Click(QCheckBox* sender)
{
    const int p = numberAt(sender, 6);
    if (HandlersActive && p >= 1 && p <= PartitionCount) {
        const int i = p - 1;
        // Cleared for the whole block so the 24-hour handler triggered below only applies the
        // rules.
        Allow24hReset = false;
        if (cbFire[i]->isChecked()) {
            setState(i, 1);
            cbQuick1[i]->setChecked(true);
            cbQuick2[i]->setChecked(true);
            // Runs the 24-hour handler when it was checked, which now only applies the rules.
            cb24h[i]->setChecked(false);
            // Fire makes quick arming, 24-hour and empty-log waiting unavailable; the empty-log
            // box is also cleared.
            for (QCheckBox* box : {cbQuick1[i], cbQuick2[i], cb24h[i], cbEmpty[i]})
                box->setEnabled(false);
            cbEmpty[i]->setChecked(false);
        } else {
            for (QCheckBox* box : {cbQuick1[i], cbQuick2[i], cb24h[i], cbEmpty[i]})
                box->setEnabled(true);
            cbEmpty[i]->setChecked(false);
            setState(i, 0);
        }
        // Restored before the rules run so later 24-hour unchecks reset normally.
        Allow24hReset = true;
        applyPartitionType(p);
        UpdateExitButtonBoxes();
    }
    // A fire partition has no exit delay, also while the page is being loaded.
    if (sender->isChecked())
        if (auto* exitDelay = qobject_cast<QLineEdit*>(FindControl(QStringLiteral("meIN") + sender->property("tag").toString())))
            exitDelay->setText(kNoDelay);
}

// Has no HandlersActive guard: it acts on every check, including those made by a load, but only
// for old or unknown firmware.
void TformPartitions::CheckBox1Click(QCheckBox* sender)
{
    // Firmware before 0.38, or none read yet, has one partition on the EXIT button.
    const bool noneKnown = FirmwareMajor == 999;
    // Example: 0.37 is old and keeps one partition on EXIT; 0.38 or 1.x allows several.
    const bool old = (FirmwareMajor == 0 && FirmwareMinor < 38) || noneKnown;
    if (!old || !sender->isChecked())
        return;
    // A load before any firmware is known keeps what the file holds: a newer panel's several
    // partitions stay until a panel is known again.
    if (LoadingValues && noneKnown)
        return;
    // Number after "CheckBox", e.g. "CheckBox5" gives 5; every other box is unchecked.
    const int n = numberAt(sender, 8);
    for (int p = 1; p <= PartitionCount; ++p) {
        if (p == n)
            continue;
        // Only boxes a load actually turns off are recorded, for the report LoadFromIni writes.
        if (LoadingValues && CheckBox[p - 1]->isChecked())
            exitTakenOffByLoad_.append(p);
        CheckBox[p - 1]->setChecked(false);
    }
}

void TformPartitions::cbWithoutLimitClick()
{
    // With no limit the event count is meaningless, so its label and field are disabled.
    const bool limited = !cbWithoutLimit->isChecked();
    lbCA->setEnabled(limited);
    meCA->setEnabled(limited);
}

void TformPartitions::meIN1Change(TThreeDigitEdit* sender)
{
    // Bounds 0 and kMaxExitDelay; the zone types are then recomputed because they depend on the
    // exit delays.
    sender->Normalise(0, kMaxExitDelay);
    TLoopRules(this).UpdateZoneTypes();
}

void TformPartitions::meCAChange() { meCA->Normalise(10, 255); }

// The upper bound is 255, "until disarmed", only while no partition is 24-hour.
void TformPartitions::etSyrChange() { etSyr->Normalise(30, any24h() ? 254 : 255); }

// --- page operations -------------------------------------------------------------------------

void TformPartitions::ClearPage()
{
    // After the base clearing every row is disarmed, with all boxes enabled and unchecked and no
    // exit delay, then the EXIT and partition-type rules are applied again to that state.
    TformIncl::ClearPage();
    cbWithoutLimit->setChecked(false);
    for (int i = 0; i < PartitionCount; ++i) {
        setState(i, 0);
        for (QCheckBox* box : {cbQuick1[i], cbQuick2[i], cbEmpty[i], cb24h[i], cbFire[i], cbSiren[i]}) {
            box->setEnabled(true);
            box->setChecked(false);
        }
        meIN[i]->setText(kNoDelay);
    }
    UpdateExitButtonBoxes();
    for (int p = 1; p <= PartitionCount; ++p)
        applyPartitionType(p);
}

// `full` shows quick arming 1 and empty-log waiting with their frames and headers; the narrow
// layout hides them and shows Label4 over the quick arming 2 column alone.
void TformPartitions::setQuickLayout(bool full)
{
    // Hidden columns give their room to the columns right of them.
    for (int i = 0; i < PartitionCount; ++i) {
        for (QWidget* w : {static_cast<QWidget*>(cbQuick1[i]), static_cast<QWidget*>(cbEmpty[i]),
                           static_cast<QWidget*>(Edit[i]), static_cast<QWidget*>(Edit[12 + i])})
            w->setVisible(full);
    }
    for (QLabel* label : {Label1, Label2, lbQuick1Head, lbEmptyHead})
        label->setVisible(full);
    Label4->setVisible(!full);
}

void TformPartitions::LoadFromIni(TIniFile& ini)
{
    // Cleared first so the report covers only what this load unchecked.
    exitTakenOffByLoad_.clear();
    {
        // The rollback restores the previous LoadingValues when the block ends, so CheckBox1Click
        // knows only the base load is running.
        const QScopedValueRollback<bool> loading(LoadingValues, true);
        TformIncl::LoadFromIni(ini);
    }
    // Example: old firmware and a file with EXIT partitions 1, 2 and 3 checked in turn leave 3
    // checked; off holds 1 and 2 and the message names "разделы 1, 2" and "раздел 3".
    if (!exitTakenOffByLoad_.isEmpty()) {
        QStringList off;
        for (int p : std::as_const(exitTakenOffByLoad_))
            off << QString::number(p);
        QString kept;
        for (int p = 1; p <= PartitionCount; ++p)
            if (CheckBox[p - 1]->isChecked())
                kept = QString::number(p);
        ReportRefused(ini, QStringLiteral("Не загружено (страница «%1»): %2 %3 на кнопке \"EXIT\" — прошивка панели "
                                          "до 0.38 допускает на кнопке один раздел, оставлен раздел %4")
                               .arg(PageCaption(objectName()),
                                    off.size() == 1 ? QStringLiteral("раздел") : QStringLiteral("разделы"),
                                    off.join(QStringLiteral(", ")), kept));
        exitTakenOffByLoad_.clear();
    }
    // Called directly because toggled does not fire when the loaded value equals the current one.
    cbWithoutLimitClick();

    // Only "1" enables the state combos; any other value leaves them as they were.
    if (ini.ReadString(objectName(), QStringLiteral("EnCombo"), QStringLiteral("0")) == QLatin1String("1"))
        for (QComboBox* list : cbState)
            list->setEnabled(true);

    // The full layout is in force while its first frame is shown.
    const bool full = !Edit[0]->isHidden();
    // A missing key reads "0", the narrow layout; the layout is switched only when it differs from
    // the current one.
    const QString layout = ini.ReadString(objectName(), QStringLiteral("showQuick1Empty"), QStringLiteral("0"));
    if (layout == QLatin1String("0") && full)
        setQuickLayout(false);
    else if (layout == QLatin1String("1") && !full)
        setQuickLayout(true);

    // Set before the loop, so the setChecked calls below run the handlers as well.
    HandlersActive = true;
    for (int p = 1; p <= PartitionCount; ++p) {
        const int i = p - 1;
        // A row with both fire and 24-hour checked ends as fire: the 24-hour box is unchecked
        // here, so the 24-hour branch below is skipped.
        if (cbFire[i]->isChecked()) {
            cbQuick1[i]->setChecked(true);
            cbQuick2[i]->setChecked(true);
            cb24h[i]->setChecked(false);
            for (QCheckBox* box : {cbQuick1[i], cbQuick2[i], cb24h[i]})
                box->setEnabled(false);
            setState(i, 1);
        } else if (!cb24h[i]->isChecked()) {
            for (QCheckBox* box : {cbQuick1[i], cbQuick2[i], cb24h[i]})
                box->setEnabled(true);
            setState(i, 0);
        }
        // For a 24-hour row (never also fire after the step above) this re-locks quick arming and
        // clears fire.
        if (cb24h[i]->isChecked()) {
            for (QCheckBox* quick : {cbQuick1[i], cbQuick2[i]}) {
                quick->setChecked(true);
                quick->setEnabled(false);
            }
            setState(i, 1);
            cbFire[i]->setChecked(false);
            cbFire[i]->setEnabled(false);
        } else if (!cbFire[i]->isChecked()) {
            cbQuick1[i]->setEnabled(true);
            cbQuick2[i]->setEnabled(true);
            setState(i, 0);
        }
        applyPartitionType(p);
    }
    UpdateExitButtonBoxes();
}

void TformPartitions::SaveToIni(TIniFile& ini)
{
    TformIncl::SaveToIni(ini);
    // Saved from Edit[0]'s visibility, the same test LoadFromIni uses to tell the full layout.
    ini.WriteString(objectName(), QStringLiteral("showQuick1Empty"), Edit[0]->isHidden() ? QStringLiteral("0") : QStringLiteral("1"));
}

void TformPartitions::SetDefaults()
{
    TformIncl::SetDefaults();
    // The loop rules reset zones and partitions after the base has restored each control's
    // default.
    TLoopRules(this).ResetZonesAndPartitions();
}

