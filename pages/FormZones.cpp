#include "pages/FormZones.h"
#include "pages/PageControls.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QVBoxLayout>

#include "engine/Conversions.h"
#include "engine/MsgFile.h"
#include "pages/LoopRules.h"
#include "pages/ThreeDigitEdit.h"
#include "ui/FormPersistence.h"
#include "ui/IniFile.h"
#include "ui/TextFit.h"

namespace {

constexpr int kMaxDelay = 254;
// The event item that clearing before a read selects, whatever event stands there.
constexpr int kClearedEventItem = 16;

// A display-only field as wide as the widest of the texts it shows.
QLineEdit* displayField(const QString& name, const QString& hint, const QStringList& texts, QWidget* parent)
{
    auto* edit = Named(new QLineEdit(hint, parent), name, hint);
    edit->setEnabled(false);
    edit->setFixedWidth(EditWidthFor(edit, texts));
    return edit;
}

const QStringList kStateTexts{QStringLiteral("Нормальное"), QStringLiteral("Нарушенное"), QStringLiteral("Аварийное")};
const QStringList kTypeTexts{QStringLiteral("пожарный"), QStringLiteral("вход/выход"), QStringLiteral("входной"),
                             QStringLiteral("выходной"), QStringLiteral("мгновенный")};

// The small fire symbol in front of a fire loop's number.
QPixmap firePicture()
{
    QPixmap picture(20, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outer;
    outer.moveTo(10, 1);
    outer.cubicTo(14, 5, 17, 8, 16, 12);
    outer.cubicTo(15, 15, 5, 15, 4, 12);
    outer.cubicTo(3, 9, 6, 7, 7, 4);
    outer.cubicTo(8, 6, 9, 7, 10, 8);
    outer.cubicTo(11, 6, 11, 3, 10, 1);
    painter.fillPath(outer, QColor(220, 40, 20));
    QPainterPath inner;
    inner.moveTo(10, 8);
    inner.cubicTo(13, 10, 13, 14, 10, 14);
    inner.cubicTo(7, 14, 7, 11, 10, 8);
    painter.fillPath(inner, QColor(255, 200, 40));
    return picture;
}

}  // namespace

TformZones::TformZones(QWidget* parent) : TformIncl(QStringLiteral("formZones"), parent)
{
    setWindowTitle(QStringLiteral("Параметры зон"));
    buildControls();
    FormCreate();

    for (int i = 0; i < LoopCount; ++i) {
        const int loop = i + 1;
        connect(cbRazdNum[i], &QComboBox::activated, this, [this, loop] { cbRazdNumChange(loop); });
        TThreeDigitEdit* edit = meTO[i];
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { meTO1Change(edit); });
    }
    BuildNameIndex();
}

void TformZones::buildControls()
{
    QWidget* content = Content();
    groupBox_ = Named(new QGroupBox(QStringLiteral("Параметры шлейфов"), content), QStringLiteral("GroupBox1"));
    auto* pageLayout = new QVBoxLayout(content);
    pageLayout->setContentsMargins(8, 8, 8, 8);
    pageLayout->addWidget(groupBox_);
    pageLayout->addStretch();

    auto* grid = new QGridLayout(groupBox_);
    grid->setContentsMargins(6, 12, 6, 12);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(8);
    enum Column { Mark, Num, State, Norm, Ademco, RazdNum, EntryDelay, ExitDelay, Type };

    QWidget* g = groupBox_;
    grid->addWidget(HeaderLabel(QStringLiteral("№ шлейфа"), "lbNumHead", g), 0, Mark, 2, 2);
    grid->addWidget(HeaderLabel(QStringLiteral("Состояние"), "lbStateHead", g), 0, State, 2, 1);
    grid->addWidget(HeaderLabel(QStringLiteral("Нормальное"), "lnNormHead", g), 0, Norm, 2, 1);
    grid->addWidget(HeaderLabel(QStringLiteral("AdemcoID"), "lbAdemcoHead", g), 0, Ademco, 2, 1);
    grid->addWidget(HeaderLabel(QStringLiteral("№ раздела"), "lbRazdNumHead", g), 0, RazdNum, 2, 1);
    grid->addWidget(HeaderLabel(QStringLiteral("Задержка на (сек.)"), "lbTOHead", g), 0, EntryDelay, 1, 2);
    grid->addWidget(HeaderLabel(QStringLiteral("вход"), "Label1", g), 1, EntryDelay);
    grid->addWidget(HeaderLabel(QStringLiteral("выход"), "Label2", g), 1, ExitDelay);
    grid->addWidget(HeaderLabel(QStringLiteral("Тип шлейфа"), "lbTypeHead", g), 0, Type, 2, 1);

    const QPixmap fire = firePicture();
    for (int i = 0; i < LoopCount; ++i) {
        const int loop = i + 1;
        const int row = i + 2;
        imFire[i] = Named(new QLabel(g), Numbered("imFire", loop));
        imFire[i]->setPixmap(fire);
        imFire[i]->setFixedSize(20, 16);
        imFire[i]->hide();
        grid->addWidget(imFire[i], row, Mark);
        auto* number = Named(new QLabel(QString::number(loop), g), Numbered("lbNum", loop));
        grid->addWidget(number, row, Num);
    }

    // Value controls in the page's component order: column by column, loop 1 to 6.
    for (int i = 0; i < LoopCount; ++i) {
        etState[i] = AddControl(displayField(Numbered("etState", i + 1), QStringLiteral("Нормальное"), kStateTexts, g));
        grid->addWidget(etState[i], i + 2, State);
    }
    for (int i = 0; i < LoopCount; ++i) {
        cbNorm[i] = AddControl(Named(new QComboBox(g), Numbered("cbNorm", i + 1), QStringLiteral("Замкнутое")));
        cbNorm[i]->addItems({QStringLiteral("Разомкнутое"), QStringLiteral("Замкнутое")});
        cbNorm[i]->setCurrentIndex(1);
        grid->addWidget(cbNorm[i], i + 2, Norm);
    }
    for (int i = 0; i < LoopCount; ++i) {
        cbAdemco[i] = AddControl(Named(new QComboBox(g), Numbered("cbAdemco", i + 1), QStringLiteral("130: Тревога по зоне")));
        // Event texts run long: the field shows at least the whole default event and takes the
        // width the row leaves; the open list shows every text whole (FormCreate), and the tool
        // tip the whole text of the item chosen, by the user or by code.
        cbAdemco[i]->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        cbAdemco[i]->setMinimumContentsLength(10);
        cbAdemco[i]->setMinimumWidth(ComboWidthFor(cbAdemco[i], {cbAdemco[i]->property("hint").toString()}));
        connect(cbAdemco[i], &QComboBox::currentTextChanged, cbAdemco[i], &QWidget::setToolTip);
        cbAdemco[i]->setProperty("loadedByPage", true);  // with the event code kept beside it
        grid->addWidget(cbAdemco[i], i + 2, Ademco);
    }
    for (int i = 0; i < LoopCount; ++i) {
        cbRazdNum[i] = AddControl(Named(new QComboBox(g), Numbered("cbRazdNum", i + 1), i == 0 ? QStringLiteral("1") : QStringLiteral("2")));
        for (int p = 1; p <= 6; ++p)
            cbRazdNum[i]->addItem(QString::number(p));
        cbRazdNum[i]->setCurrentIndex(i == 0 ? 0 : 1);
        // A loop is always in a partition: a file's "nothing selected" is not taken.
        cbRazdNum[i]->setProperty("itemRequired", true);
        grid->addWidget(cbRazdNum[i], i + 2, RazdNum);
    }
    for (int i = 0; i < LoopCount; ++i) {
        const QString hint = i == 0 ? QStringLiteral("030") : QStringLiteral("000");
        meTO[i] = AddControl(Named(new TThreeDigitEdit(g), Numbered("meTO", i + 1), hint));
        meTO[i]->setText(hint);
        grid->addWidget(meTO[i], i + 2, EntryDelay);
    }
    for (int i = 0; i < LoopCount; ++i) {
        meIN[i] = AddControl(Named(new TThreeDigitEdit(g), Numbered("meIN", i + 1), QStringLiteral("000")));
        meIN[i]->setText(QStringLiteral("000"));
        meIN[i]->setEnabled(false);
        grid->addWidget(meIN[i], i + 2, ExitDelay);
    }
    for (int i = 0; i < LoopCount; ++i) {
        const QString initial = i == 0 ? QStringLiteral("входной") : QStringLiteral("мгновенный");
        etType[i] = AddControl(displayField(Numbered("etType", i + 1), QStringLiteral("мгновенный"), kTypeTexts, g));
        etType[i]->setText(initial);
        grid->addWidget(etType[i], i + 2, Type);
    }
    grid->setColumnStretch(Ademco, 1);
}

// The event lists: every row of the event table that is not a restore, as the three-digit
// event code, ": " and the event text. Item k is the k-th such row, which is the index the
// engine selects for a code it has read.
void TformZones::FormCreate()
{
    QStringList items;
    for (int row = 0; row < MsgFile.RowCount(); ++row) {
        const QString key = MsgFile.Cell(row, 0);
        const QString text = MsgFile.Cell(row, 1);
        if (text.contains(QStringLiteral("ВОССТ"), Qt::CaseSensitive))
            continue;
        items << key.left(key.size() - 1) + QStringLiteral(": ") + text;
    }
    eventItems_ = static_cast<int>(items.size());
    for (QComboBox* list : cbAdemco) {
        list->clear();
        list->addItems(items);
        list->setCurrentIndex(items.isEmpty() ? -1 : 0);
        FitListToItems(list);
    }
}

int TformZones::UnlistedEventItem(int loop, const QString& code)
{
    if (loop < 1 || loop > LoopCount)
        return -1;
    QComboBox* list = cbAdemco[loop - 1];
    const QString text = code + QStringLiteral(": нет в таблице событий");
    // One such item per list at most: a later unlisted code takes its place.
    if (list->count() > eventItems_)
        list->setItemText(eventItems_, text);
    else
        list->addItem(text);
    FitListToItems(list);
    return eventItems_;
}

void TformZones::LoadFromIni(TIniFile& ini)
{
    TformIncl::LoadFromIni(ini);
    // The event lists load here: an event code kept beside the list position decides the item
    // (the position may name the code's own item, which the list gets only now); without one,
    // or with one that is no code, the position does.
    const QString section = objectName();
    for (int loop = 1; loop <= LoopCount; ++loop) {
        QComboBox* list = cbAdemco[loop - 1];
        const QString key = Numbered("cbAdemcoCode", loop);
        QString code;
        if (ini.ValueExists(section, key)) {
            const QString text = ini.ReadString(section, key, QString());
            if (!EventCodeText(text, code))
                ReportRefused(ini, QStringLiteral("код события %1 шлейфа %2 не загружен: нужны три шестнадцатеричные цифры")
                                       .arg(QuotedValue(text), QString::number(loop)));
        }
        if (code.isEmpty()) {
            LoadDropDown(ini, *this, list);
            continue;
        }
        const int item = MsgFile.FindWithoutRestore(code + QLatin1Char('1'));
        list->setCurrentIndex(item >= 0 ? item : UnlistedEventItem(loop, code));
    }
}

void TformZones::SaveToIni(TIniFile& ini)
{
    TformIncl::SaveToIni(ini);
    const QString section = objectName();
    for (int loop = 1; loop <= LoopCount; ++loop) {
        const QComboBox* list = cbAdemco[loop - 1];
        const QString key = Numbered("cbAdemcoCode", loop);
        if (list->currentIndex() >= eventItems_)
            ini.WriteString(section, key, list->currentText().left(3));
        else
            ini.DeleteKey(section, key);
    }
}

void TformZones::cbRazdNumChange(int loop)
{
    const int partition = cbRazdNum[loop - 1]->currentIndex() + 1;
    ApplyPartitionType(partition, TLoopRules(this).IsFirePartition(partition));
}

void TformZones::meTO1Change(TThreeDigitEdit* sender)
{
    // Writing the normalised text back runs this handler again, which then finds it unchanged.
    sender->Normalise(0, kMaxDelay);
    UpdateZoneTypes();
}

void TformZones::ClearPage()
{
    TformIncl::ClearPage();
    for (int i = 0; i < LoopCount; ++i) {
        imFire[i]->hide();
        etState[i]->setText(QStringLiteral("Нормальное"));
        etState[i]->setEnabled(false);
        cbNorm[i]->setCurrentIndex(1);
        cbNorm[i]->setEnabled(true);
        cbAdemco[i]->setCurrentIndex(kClearedEventItem);
        cbAdemco[i]->setEnabled(true);
        cbRazdNum[i]->setCurrentIndex(0);
        meTO[i]->setText(QStringLiteral("000"));
        meIN[i]->setText(QStringLiteral("000"));
        etType[i]->setText(QStringLiteral("мгновенный"));
    }
    for (int p = 1; p <= 6; ++p)
        ApplyPartitionType(p, TLoopRules(this).IsFirePartition(p));
}

void TformZones::SetDefaults()
{
    TformIncl::SetDefaults();
    ResetZonesAndPartitions();
}

void TformZones::ApplyPartitionType(int partition, bool fire) { TLoopRules(this).ApplyPartitionType(partition, fire); }

void TformZones::UpdateZoneTypes() { TLoopRules(this).UpdateZoneTypes(); }

void TformZones::UpdateEntryDelayEdits() { TLoopRules(this).UpdateEntryDelayEdits(); }

void TformZones::UpdateAdemcoCodes() { TLoopRules(this).UpdateAdemcoCodes(); }

void TformZones::UpdateCodePartitionBoxes() { TLoopRules(this).UpdateCodePartitionBoxes(); }

void TformZones::ResetZonesAndPartitions() { TLoopRules(this).ResetZonesAndPartitions(); }

void TformZones::ReapplyPartitionTypes() { TLoopRules(this).ReapplyPartitionTypes(); }

void TformZones::RefreshDisplays() { TLoopRules(this).RefreshDisplays(); }
