#include "pages/FormKbds.h"

#include "engine/Conversions.h"
#include "engine/MsgFile.h"
#include "pages/FormKbdConfig.h"
#include "ui/IniFile.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

const QString KbdSection = QStringLiteral("KBDNUMS");
const QString EmptyEntry = QStringLiteral("0000");

// Paints the entry cells of rows beyond the count over with the button-face colour once the
// grid has drawn them, so that only the entries in use show.
class TBeyondCountDelegate : public QStyledItemDelegate {
public:
    TBeyondCountDelegate(std::function<bool(int)> blanked, QObject* parent)
        : QStyledItemDelegate(parent), blanked_(std::move(blanked)) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        if (index.column() > 0 && blanked_(index.row())) painter->fillRect(option.rect, option.palette.button());
    }

private:
    std::function<bool(int)> blanked_;
};

bool DecimalCount(const QString& text, int& count) {
    bool ok = false;
    count = text.trimmed().toInt(&ok);
    return ok;
}

} // namespace

TformKbds::TformKbds(QWidget* parent) : TformIncl(QStringLiteral("formKbds"), parent) {
    setWindowTitle(QStringLiteral("Настройки Торвикс"));
    buildControls();
    InitGrid();
    fillLinkLossCodes();
    BuildNameIndex();
    // After the index: the dialog's controls are not the page's.
    formKbdConfig_ = new TFormKbdConfig(this);
}

void TformKbds::buildControls() {
    auto* pageLayout = new QVBoxLayout(Content());
    pageLayout->setContentsMargins(8, 8, 8, 8);

    gbKbds = new QGroupBox(QStringLiteral("Настройки Торвикс"), Content());
    gbKbds->setObjectName(QStringLiteral("gbKbds"));
    pageLayout->addWidget(gbKbds);

    auto* columns = new QHBoxLayout(gbKbds);
    columns->setSpacing(16);

    // Left: the list.
    auto* left = new QVBoxLayout;
    Label2 = new QLabel(QStringLiteral("Настройка номеров Торвикс:"), gbKbds);
    Label2->setObjectName(QStringLiteral("Label2"));
    SG = new QTableWidget(gbKbds);
    SG->setObjectName(QStringLiteral("SG"));
    left->addWidget(Label2);
    left->addWidget(SG, 1);
    columns->addLayout(left);

    // Right: the count, the add button, the link-loss code and the notes.
    auto* right = new QVBoxLayout;
    right->setSpacing(10);
    auto* countRow = new QHBoxLayout;
    lbKBDSNUM = new QLabel(QStringLiteral("Количество Торвикс, подключенных к RS485:"), gbKbds);
    lbKBDSNUM->setObjectName(QStringLiteral("lbKBDSNUM"));
    etKBSNum = AddControl(new QLineEdit(gbKbds));
    etKBSNum->setObjectName(QStringLiteral("etKBSNum"));
    etKBSNum->setProperty("hint", QStringLiteral("0"));
    etKBSNum->setMaxLength(3);
    etKBSNum->setProperty("loadedByPage", true);  // the count and the list load together
    etKBSNum->setEnabled(false);
    etKBSNum->setFixedWidth(48);
    etKBSNum->setText(QStringLiteral("0"));
    lbKBDSNUM->setBuddy(etKBSNum);
    countRow->addWidget(lbKBDSNUM);
    countRow->addWidget(etKBSNum);
    countRow->addStretch(1);
    right->addLayout(countRow);

    Button1 = new QPushButton(QStringLiteral("Добавить № Торвикс"), gbKbds);
    Button1->setObjectName(QStringLiteral("Button1"));
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(Button1);
    buttonRow->addStretch(1);
    right->addLayout(buttonRow);

    lbACIDcode = new QLabel(QStringLiteral("Код тревоги при пропадании связи с панелью по 485 интерфейсу"), gbKbds);
    lbACIDcode->setObjectName(QStringLiteral("lbACIDcode"));
    lbACIDcode->setWordWrap(true);
    cbACIDcode = AddControl(new QComboBox(gbKbds));
    cbACIDcode->setObjectName(QStringLiteral("cbACIDcode"));
    cbACIDcode->setProperty("hint", QStringLiteral("3071: Автотест не прошел"));
    cbACIDcode->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbACIDcode->setMinimumContentsLength(32);
    lbACIDcode->setBuddy(cbACIDcode);
    right->addSpacing(6);
    right->addWidget(lbACIDcode);
    right->addWidget(cbACIDcode);
    // Shown by the post-connect layout for module firmware from 100.5 on.
    lbACIDcode->hide();
    cbACIDcode->hide();

    Label1 = new QLabel(QStringLiteral("Для изменения значения или удаления № Торвикс необходимо выбрать мышью поле "
                                       "\"№ в сети\" в таблице. Для добавления нового № Торвикс необходимо нажать "
                                       "кнопку \"Добавить № Торвикс\"."),
                        gbKbds);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label3 = new QLabel(QStringLiteral("* Номер Торвикс не должен совпадать с номером RS485."), gbKbds);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setWordWrap(true);
    right->addSpacing(6);
    right->addWidget(Label1);
    right->addWidget(Label3);
    right->addStretch(1);
    columns->addLayout(right, 1);

    connect(Button1, &QPushButton::clicked, this, &TformKbds::Button1Click);
    // The blank rows follow the count.
    connect(etKBSNum, &QLineEdit::textChanged, this, [this] { SG->viewport()->update(); });
}

void TformKbds::InitGrid() {
    SG->setColumnCount(2);
    SG->setRowCount(MaxEntries + 1);
    SG->setHorizontalHeaderLabels({QStringLiteral("№"), QStringLiteral("№ в сети")});
    SG->verticalHeader()->hide();
    SG->verticalHeader()->setMinimumSectionSize(8);
    SG->verticalHeader()->setDefaultSectionSize(17);
    SG->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    SG->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    SG->horizontalHeader()->setHighlightSections(false);
    SG->horizontalHeader()->setMinimumSectionSize(8);
    SG->setColumnWidth(0, 30);
    SG->setColumnWidth(1, 90);
    SG->setShowGrid(true);
    SG->setSelectionBehavior(QAbstractItemView::SelectRows);
    SG->setSelectionMode(QAbstractItemView::SingleSelection);
    SG->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SG->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SG->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    SG->setFixedWidth(30 + 90 + SG->verticalScrollBar()->sizeHint().width() + 2 * SG->frameWidth() + 2);
    SG->setItemDelegate(new TBeyondCountDelegate([this](int row) { return RowBlanked(row); }, SG));

    // Row 0 is the fixed header row; the grid's own header shows it, so it stays hidden.
    SG->setItem(0, 0, new QTableWidgetItem(QStringLiteral("№")));
    SG->setItem(0, 1, new QTableWidgetItem(QStringLiteral("№ в сети")));
    SG->setRowHidden(0, true);
    for (int r = 1; r <= MaxEntries; ++r) {
        auto* number = new QTableWidgetItem(QString::number(r));
        number->setFlags(Qt::ItemIsEnabled);
        number->setBackground(palette().button());
        SG->setItem(r, 0, number);
        auto* entry = new QTableWidgetItem(EmptyEntry);
        entry->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        SG->setItem(r, 1, entry);
    }
    SG->viewport()->installEventFilter(this);
}

void TformKbds::fillLinkLossCodes() {
    for (int row = 0; row < MsgFile.RowCount(); ++row)
        cbACIDcode->addItem(MsgFile.Cell(row, 0) + QStringLiteral(": ") + MsgFile.Cell(row, 1));
    cbACIDcode->setCurrentIndex(cbACIDcode->count() > 0 ? 0 : -1);
}

void TformKbds::setAllEntries(const QString& text) {
    for (int r = 1; r <= MaxEntries; ++r) SetCell(1, r, text);
}

void TformKbds::ClearPage() {
    const QString count = etKBSNum->text();
    TformIncl::ClearPage();
    etKBSNum->setText(count);
}

void TformKbds::LoadFromIni(TIniFile& ini) {
    TformIncl::LoadFromIni(ini);
    // The count says which rows of the file are entries. A count the field cannot hold (no
    // number, beyond the list, longer than the field) leaves the count and the list as the page
    // showed them: neither a cut number nor one held at the list's end stands for the file's.
    const QString countText = ini.ValueExists(objectName(), etKBSNum->objectName())
                                  ? ini.ReadString(objectName(), etKBSNum->objectName(), QString())
                                  : etKBSNum->property("hint").toString();
    int count = 0;
    if (!DecimalCount(countText, count) || count < 0 || count > MaxEntries || countText.size() > etKBSNum->maxLength()) {
        KeepAsBeforeLoad(etKBSNum);
        KeepAsBeforeLoad(SG);
        ReportRefused(ini, QStringLiteral("количество Торвикс %1 не загружено: нужно число от 0 до %2; количество и номера "
                                          "на странице оставлены без изменений")
                               .arg(QuotedValue(countText), QString::number(MaxEntries)));
        return;
    }
    // The entries are the rows up to the count. Each must be a network number as the module
    // takes it, and the list is taken whole or not at all: leaving one out would move the
    // entries after it up, and the next write would drop a panel from the module. Rows beyond
    // the count are no entries and load as they stand.
    QStringList entries;
    QStringList refused;
    for (int r = 1; r <= count; ++r) {
        const QString text = ini.ReadString(KbdSection, QString::number(r), EmptyEntry);
        QString number;
        if (NetworkNumberText(text, number))
            entries << number;
        else
            refused << QStringLiteral("строка %1 %2").arg(QString::number(r), QuotedValue(text));
    }
    if (!refused.isEmpty()) {
        KeepAsBeforeLoad(etKBSNum);
        KeepAsBeforeLoad(SG);
        ReportRefused(ini, QStringLiteral("номера Торвикс не загружены: нужны четыре шестнадцатеричные цифры, а в файле "
                                          "%1 (строк с ошибкой: %2); количество и номера на странице оставлены без изменений")
                               .arg(refused.join(QStringLiteral(", ")), QString::number(refused.size())));
        return;
    }
    for (int r = 1; r <= MaxEntries; ++r)
        SetCell(1, r, r <= count ? entries[r - 1] : ini.ReadString(KbdSection, QString::number(r), EmptyEntry));
    SetCount(count);
}

void TformKbds::SaveToIni(TIniFile& ini) {
    TformIncl::SaveToIni(ini);
    for (int r = 1; r <= MaxEntries; ++r) ini.WriteString(KbdSection, QString::number(r), Cell(1, r));
}

void TformKbds::SetDefaults() {
    TformIncl::SetDefaults();
    setAllEntries(EmptyEntry);
}

int TformKbds::Count() const {
    int count = 0;
    if (!DecimalCount(etKBSNum->text(), count)) return 0;
    return std::clamp(count, 0, MaxEntries);
}

// The user's changes to the list (through the entry dialog), a settings file and the defaults
// set the list through these two: it is then no longer the list a read could not get.
void TformKbds::SetCount(int count) {
    ClearNotReadValue(etKBSNum);
    etKBSNum->setText(QString::number(count));
}

QString TformKbds::Cell(int col, int row) const {
    const QTableWidgetItem* item = SG->item(row, col);
    return item ? item->text() : QString();
}

void TformKbds::SetCell(int col, int row, const QString& text) {
    ClearNotReadValue(SG);
    if (QTableWidgetItem* item = SG->item(row, col)) item->setText(text);
}

bool TformKbds::RowBlanked(int row) const {
    int count = 0;
    return DecimalCount(etKBSNum->text(), count) && row > count;
}

void TformKbds::Button1Click() {
    const int count = Count();
    if (count >= MaxEntries) return;
    SG->setFocus();
    formKbdConfig_->ShowForAdd(count);
}

void TformKbds::SGMouseDown(const QPoint& pos) {
    const QModelIndex cell = SG->indexAt(pos);
    if (!cell.isValid() || cell.column() != 1 || cell.row() < 1 || cell.row() > Count()) return;
    SG->setFocus();
    formKbdConfig_->ShowForChange(cell.row(), Cell(1, cell.row()));
}

bool TformKbds::eventFilter(QObject* watched, QEvent* event) {
    if (watched == SG->viewport() && event->type() == QEvent::MouseButtonPress)
        SGMouseDown(static_cast<QMouseEvent*>(event)->position().toPoint());
    return TformIncl::eventFilter(watched, event);
}
