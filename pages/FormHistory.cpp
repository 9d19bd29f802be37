#include "pages/FormHistory.h"

#include "engine/Controller.h"
#include "engine/MainThread.h"
#include "engine/MsgFile.h"
#include "pages/GridXls.h"
#include "ui/IniFile.h"
#include "ui/FormMain.h"

#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace {

const std::array<const char*, TFormHistory::ColumnCount> Headers{
    "№", "Объект", "Код", "Т\\В", "Событие", "Раздел", "Шлейф", "Посылка", "КС CID", "Передано"};
constexpr int CodeColumn = 2;
constexpr int QualifierColumn = 3;
constexpr int EventColumn = 4;

const QString RestoreText = QStringLiteral("Восстановление");

// A colour of the event table (0x00BBGGRR).
QColor TableColor(int32_t value) {
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

QString WidthKey(int col) { return QStringLiteral("width%1").arg(col); }

// What each column can hold, by the history record's format: a number of characters of a
// class, and fixed texts.
struct TColumnContent {
    int Length;             // characters of `Chars`
    const char* Chars;      // the characters the column's values are made of
    QStringList Texts;      // fixed texts the column shows
};
TColumnContent ColumnContent(int col) {
    switch (col) {
    case 0: return {5, "0123456789", {}};                                   // record number up to 65535
    case 1: return {4, "0123456789ABCDEF", {QStringLiteral("Ошибка")}};     // account
    case 2: return {3, "0123456789ABCDEF", {}};                             // event code
    case 3: return {0, "", {QStringLiteral("Тревога"), RestoreText}};
    case 4: {                                                               // every text of the event table
        QStringList texts;
        for (int row = 0; row < MsgFile.RowCount(); ++row) texts << MsgFile.Cell(row, 1);
        return {0, "", texts};
    }
    case 5: return {3, "0123456789", {}};                                   // partition up to 255
    case 6: return {3, "0123456789ABCDEF", {}};                             // zone or user
    case 7: return {16, "0123456789ABCDEF", {}};                            // the whole message
    case 8:
    case 9: return {0, "", {QStringLiteral("Да"), QStringLiteral("Нет")}};
    default: return {0, "", {}};
    }
}

// Paints the cells of event rows in the colours of their event: the usual cell first, then
// the event's background with the text in the event's font colour.
class THistoryCellDelegate : public QStyledItemDelegate {
public:
    THistoryCellDelegate(const TFormHistory& page, QObject* parent) : QStyledItemDelegate(parent), page_(page) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        const QString key = page_.RowEventKey(index.row());
        if (key.isEmpty()) return;
        painter->save();
        painter->setClipRect(option.rect);
        painter->fillRect(option.rect, TableColor(MsgFile.ColorOf(key)));
        painter->setPen(TableColor(MsgFile.Col3Of(key)));
        painter->setFont(option.font);
        painter->drawText(option.rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                          index.data().toString());
        painter->restore();
    }

private:
    const TFormHistory& page_;
};

}  // namespace

TFormHistory::TFormHistory(QWidget* parent) : TformIncl(QStringLiteral("FormHistory"), parent) {
    setWindowTitle(QStringLiteral("История"));

    auto* GroupBox1 = new QGroupBox(QStringLiteral("История"), Content());
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* pageLayout = new QVBoxLayout(Content());
    pageLayout->setContentsMargins(6, 6, 6, 6);
    pageLayout->addWidget(GroupBox1);

    auto* Panel1 = new QFrame(GroupBox1);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* buttons = new QHBoxLayout(Panel1);
    buttons->setContentsMargins(0, 0, 0, 0);
    auto makeButton = [&](const char* name, const QString& text, bool enabled) {
        auto* b = new QPushButton(text, Panel1);
        b->setObjectName(QString::fromUtf8(name));
        b->setEnabled(enabled);
        buttons->addWidget(b);
        return b;
    };
    btnBackward = makeButton("btnBackward", QStringLiteral("Назад"), false);
    Button2 = makeButton("Button2", QStringLiteral("Вперед"), false);
    buttons->addSpacing(12);
    Button1 = makeButton("Button1", QStringLiteral("Экспорт в Excel открытой страницы истории "), true);
    buttons->addStretch();
    btnClear = makeButton("btnClear", QStringLiteral("Очистить"), false);

    StringGrid1 = new QTableWidget(RowCount, ColumnCount, GroupBox1);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setMinimumSectionSize(1);
    StringGrid1->verticalHeader()->setDefaultSectionSize(qMax(15, StringGrid1->fontMetrics().height() + 4));
    StringGrid1->horizontalHeader()->setMinimumSectionSize(8);
    StringGrid1->horizontalHeader()->setDefaultSectionSize(70);
    StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    StringGrid1->horizontalHeader()->setHighlightSections(false);
    StringGrid1->setRowHidden(0, true);  // the header row: shown by the grid's own header
    StringGrid1->setShowGrid(true);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setWordWrap(false);
    StringGrid1->setItemDelegate(new THistoryCellDelegate(*this, StringGrid1));
    for (int row = 0; row < RowCount; ++row)
        for (int col = 0; col < ColumnCount; ++col) StringGrid1->setItem(row, col, new QTableWidgetItem);
    connect(StringGrid1->model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                for (int row = topLeft.row(); row <= bottomRight.row(); ++row) fillEventText(row);
            });

    auto* groupLayout = new QVBoxLayout(GroupBox1);
    groupLayout->addWidget(Panel1);
    groupLayout->addWidget(StringGrid1, 1);

    connect(btnBackward, &QPushButton::clicked, this, &TFormHistory::btnBackwardClick);
    connect(Button2, &QPushButton::clicked, this, &TFormHistory::Button2Click);
    connect(Button1, &QPushButton::clicked, this, &TFormHistory::Button1Click);
    connect(btnClear, &QPushButton::clicked, this, &TFormHistory::btnClearClick);

    ClearGrid();  // the headers first: the default widths take them into account
    setDefaultWidths();
    BuildNameIndex();
}

TformMain* TFormHistory::mainWindow() const { return qobject_cast<TformMain*>(window()); }

int TFormHistory::DefaultColumnWidth(int col) const {
    // Wide enough for the header and for the widest value the column can hold, in the grid's
    // font, with the margins a cell keeps on both sides of its text, the grid line at its right
    // and one pixel more (a text exactly as wide as its room is drawn with its last column cut).
    const QFontMetrics metrics = StringGrid1->fontMetrics();
    const TColumnContent content = ColumnContent(col);
    int text = 0;
    for (const QChar c : QString::fromLatin1(content.Chars)) text = std::max(text, content.Length * metrics.horizontalAdvance(c));
    for (const QString& t : content.Texts) text = std::max(text, metrics.horizontalAdvance(t));
    const int margin = StringGrid1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, StringGrid1) + 1;
    return std::max(StringGrid1->horizontalHeader()->sectionSizeHint(col), text + 2 * margin + 2);
}

void TFormHistory::setDefaultWidths() {
    for (int col = 0; col < ColumnCount; ++col) StringGrid1->setColumnWidth(col, DefaultColumnWidth(col));
}

void TFormHistory::ClearGrid() {
    for (int row = 0; row < RowCount; ++row)
        for (int col = 0; col < ColumnCount; ++col)
            if (QTableWidgetItem* item = StringGrid1->item(row, col)) item->setText(QString());
    QStringList headers;
    for (int col = 0; col < ColumnCount; ++col) {
        headers << QString::fromUtf8(Headers[col]);
        StringGrid1->item(0, col)->setText(headers.last());
    }
    StringGrid1->setHorizontalHeaderLabels(headers);
}

QString TFormHistory::RowEventKey(int row) const {
    if (row < 1 || row >= RowCount) return {};
    const QTableWidgetItem* code = StringGrid1->item(row, CodeColumn);
    const QTableWidgetItem* qualifier = StringGrid1->item(row, QualifierColumn);
    if (!code || !qualifier || code->text().isEmpty() || qualifier->text().isEmpty()) return {};
    return code->text() + (qualifier->text() == RestoreText ? QStringLiteral("3") : QStringLiteral("1"));
}

// The event text is written as soon as the row's code and qualifier stand, so every event row
// carries it, whether the grid has painted that row yet or not (the export reads it too).
void TFormHistory::fillEventText(int row) {
    const QString key = RowEventKey(row);
    QTableWidgetItem* event = StringGrid1->item(row, EventColumn);
    if (key.isEmpty() || !event || !event->text().isEmpty()) return;
    event->setText(MsgFile.TextOf(key));
}

// --- ini file -----------------------------------------------------------------------------

void TFormHistory::LoadFromIni(TIniFile& ini) {
    TformIncl::LoadFromIni(ini);
    for (int col = 0; col < ColumnCount; ++col) {
        const int width = ini.ReadInteger(objectName(), WidthKey(col), DefaultColumnWidth(col));
        // The event column always shows its longest text whole: a narrower stored width (such as
        // one an earlier version saved) gives way to it.
        StringGrid1->setColumnWidth(col, col == EventColumn ? std::max(width, DefaultColumnWidth(col)) : width);
    }
}

void TFormHistory::SaveToIni(TIniFile& ini) {
    TformIncl::SaveToIni(ini);
    for (int col = 0; col < ColumnCount; ++col) ini.WriteInteger(objectName(), WidthKey(col), StringGrid1->columnWidth(col));
}

void TFormHistory::SetDefaults() {
    setDefaultWidths();
    TformIncl::SetDefaults();
}

// --- buttons ------------------------------------------------------------------------------

void TFormHistory::btnBackwardClick() {
    if (TformMain* w = mainWindow()) w->StoreCommand(wcHistoryBack);
}

void TFormHistory::Button2Click() {
    if (TformMain* w = mainWindow()) w->StoreCommand(wcHistoryForward);
}

void TFormHistory::btnClearClick() {
    auto ask = [this](QMessageBox::Icon icon, const QString& title, const QString& text,
                      QMessageBox::StandardButtons buttons) {
        QMessageBox box(icon, title, text, buttons, this);
        return box.exec();
    };
    const QString confirm = QStringLiteral("Подтверждение");
    const auto yesNoCancel = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    if (ask(QMessageBox::Question, confirm, QStringLiteral("Вы уверены, что хотите стереть историю?"), yesNoCancel) !=
        QMessageBox::Yes)
        return;
    if (ask(QMessageBox::Warning, QStringLiteral("Предупреждение"), QStringLiteral("Её невозможно будет восстановить!"),
            QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    if (ask(QMessageBox::Question, confirm, QStringLiteral("Точно?"), yesNoCancel) != QMessageBox::Yes) return;

    TformMain* w = mainWindow();
    if (w) w->StoreCommand(wcClearHistory);
    if (w && w->Controller()) w->Controller()->ClearHistoryCache();
    ClearGrid();
}

void TFormHistory::Button1Click() {
    QFileDialog SaveDialog1(this);
    SaveDialog1.setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1.setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1.setNameFilter(QStringLiteral("Microsoft Excel(*.xls)"));
    SaveDialog1.setDefaultSuffix(QStringLiteral("xls"));
    if (SaveDialog1.exec() != QDialog::Accepted || SaveDialog1.selectedFiles().isEmpty()) return;
    QString error;
    const QString fileName = SaveDialog1.selectedFiles().constFirst();
    if (!SaveGridAsXls(*StringGrid1, fileName, &error))
        QMessageBox::critical(this, QStringLiteral("Ошибка"),
                              QStringLiteral("Не удалось сохранить историю в файл %1: %2.")
                                  .arg(QDir::toNativeSeparators(fileName), error));
}
