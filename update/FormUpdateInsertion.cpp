#include "update/FormUpdateInsertion.h"

#include "engine/WholeFile.h"
#include "link/ConvertError.h"
#include "link/Hex.h"
#include "update/HexImageCheck.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

TformUpdateInsertion::TformUpdateInsertion(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("formUpdateInsertion"));
    setWindowTitle(QStringLiteral("Обновление версии прошивки"));

    RzGroupBox1 = new QGroupBox(QStringLiteral("Выберите файл с прошивкой"), this);
    RzGroupBox1->setObjectName(QStringLiteral("RzGroupBox1"));
    Label1 = new QLabel(QStringLiteral("Путь к файлу:"), RzGroupBox1);
    Label1->setObjectName(QStringLiteral("Label1"));
    etPath = new QLineEdit(RzGroupBox1);
    etPath->setObjectName(QStringLiteral("etPath"));
    // The path names the file read last; a typed path would not be read.
    etPath->setReadOnly(true);
    RzBitBtn1 = new QToolButton(RzGroupBox1);
    RzBitBtn1->setObjectName(QStringLiteral("RzBitBtn1"));
    RzBitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    RzBitBtn1->setToolTip(QStringLiteral("Открыть"));
    connect(RzBitBtn1, &QToolButton::clicked, this, &TformUpdateInsertion::RzBitBtn1Click);
    auto* pathRow = new QHBoxLayout(RzGroupBox1);
    pathRow->addWidget(Label1);
    pathRow->addWidget(etPath, 1);
    pathRow->addWidget(RzBitBtn1);

    sgHex = new QTableWidget(this);
    sgHex->setObjectName(QStringLiteral("sgHex"));
    sgHex->setColumnCount(ByteColumns);
    sgHex->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgHex->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgHex->setSelectionMode(QAbstractItemView::SingleSelection);
    sgHex->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    sgHex->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    sgHex->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);

    RzDialogButtons1 = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    RzDialogButtons1->setObjectName(QStringLiteral("RzDialogButtons1"));
    connect(RzDialogButtons1, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(RzDialogButtons1, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(RzGroupBox1);
    layout->addWidget(sgHex, 1);
    layout->addWidget(RzDialogButtons1);
    resize(620, 420);
    FormCreate();
}

void TformUpdateInsertion::FormCreate() {
    QStringList headers;
    for (int c = 0; c < ByteColumns; ++c) headers << QString::fromStdString(HexN(static_cast<uint64_t>(c), 2));
    sgHex->setHorizontalHeaderLabels(headers);
    showTable(THexTable(MinRows - 1));
}

int TformUpdateInsertion::RowCount() const { return sgHex->rowCount() + 1; }

QString TformUpdateInsertion::RowLabel(int row) const {
    const QTableWidgetItem* item = row >= 1 ? sgHex->verticalHeaderItem(row - 1) : nullptr;
    return item ? item->text() : QString();
}

QString TformUpdateInsertion::Cell(int row, int column) const {
    const QTableWidgetItem* item = row >= 1 ? sgHex->item(row - 1, column - 1) : nullptr;
    return item ? item->text() : QString();
}

void TformUpdateInsertion::RzBitBtn1Click() {
    QFileDialog openHex(this, QStringLiteral("Открыть"), QDir::homePath(), QStringLiteral("HEX FILES (*.hex)"));
    openHex.setObjectName(QStringLiteral("openHex"));
    openHex.setFileMode(QFileDialog::ExistingFile);
    openHex.setAcceptMode(QFileDialog::AcceptOpen);
    openHex.selectFile(QStringLiteral("*.hex"));
    if (openHex.exec() != QDialog::Accepted || openHex.selectedFiles().isEmpty()) return;
    ReadHexFile(openHex.selectedFiles().constFirst());
}

void TformUpdateInsertion::ReadHexFile(const QString& fileName) {
    QCoreApplication::processEvents();  // the window repaints after the file dialog

    // Read whole before anything is shown: a file that is not (a named pipe, a device, one
    // larger than a HEX file of a 64 KB image) leaves the path, the table and what a flash
    // would write as they were, and a box says why.
    const TWholeFile file(fileName, MaxFileSize);
    if (!file.IsRead()) {
        QMessageBox::critical(this, QStringLiteral("Ошибка"),
                              QStringLiteral("Не удалось прочитать файл прошивки %1: %2. Таблица не изменена.")
                                  .arg(QDir::toNativeSeparators(fileName), file.Why()));
        return;
    }
    etPath->setText(fileName);
    const QByteArray& bytes = file.Bytes();
    const std::vector<std::string> lines =
        SplitTextLines(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    // The rows that the file fills are built first and shown in one pass: adding them one by
    // one would re-measure the table for every row.
    const THexReading reading = ReadHexTable(lines);
    showTable(reading.Table);
    // The first line at fault counts: a record that is no record, or the one the reading
    // stopped at.
    const THexFault check = CheckHexRecords(lines, 1);
    const bool stopped = reading.StopLine < lines.size();
    const bool stopFirst = stopped && (check.FaultLine == 0 || reading.StopLine + 1 < static_cast<std::size_t>(check.FaultLine));
    imageFault_ = stopFirst ? QStringLiteral("Строка %1: %2").arg(reading.StopLine + 1).arg(reading.StopReason)
                            : QString::fromStdString(check.Fault);
}

TformUpdateInsertion::THexReading TformUpdateInsertion::ReadHexTable(const std::vector<std::string>& lines) {
    THexReading reading;
    THexTable& table = reading.Table;
    table.resize(MinRows - 1);
    std::size_t row = 0;  // index of the current row (table row 1 is index 0)
    int lastColumn = 0;   // the last filled byte column of the current row; 0 = none
    auto pad = [&] {
        for (int c = lastColumn + 1; c <= ByteColumns; ++c) table[row].Cells[c - 1] = QStringLiteral("FF");
        lastColumn = ByteColumns;
    };
    auto stop = [&](std::size_t line, const std::string& address, const char* why) {
        reading.StopLine = line;
        reading.StopReason = QStringLiteral("запись данных по адресу %1 %2: таблица прошивки прочитана только до неё.")
                                 .arg(QString::fromStdString(address).toUpper(), QString::fromUtf8(why));
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& raw = lines[i];
        table[0].Label = QStringLiteral("00000");
        // Without the ':': byte count (2), address (4), record type (2), data, checksum (2).
        const std::string line = raw.size() > 1 ? raw.substr(1) : std::string();
        if (line.size() < 8 || line.compare(6, 2, "00") != 0) continue;  // data records only
        std::size_t rowOfRecord = 0;
        int offset = 0;
        try {
            rowOfRecord = static_cast<std::size_t>(HexFieldToInt(line.substr(2, 3)));
            offset = static_cast<int>(HexFieldToInt(line.substr(5, 1)));
        } catch (const EConvertError&) {
            // Unreadable: the rows stay as they are, the last one not padded.
            reading.StopLine = i;
            reading.StopReason = QStringLiteral("адрес записи не шестнадцатеричный.");
            return reading;
        }
        const std::string address = line.substr(2, 4);
        // The record lies in the current row or begins the next one; anything else is a gap or
        // a step back, which stops the reading.
        if (rowOfRecord < row) {
            stop(i, address, "лежит ниже уже прочитанных адресов");
            break;
        }
        if (rowOfRecord > row + 1) {
            stop(i, address, "оставляет пропуск в целую строку таблицы или больше");
            break;
        }
        if (row + 1 == rowOfRecord) {
            pad();
            ++row;
            if (row >= table.size()) table.emplace_back();
            table[row].Label = QString::fromStdString(HexN(static_cast<uint64_t>(row), 4)) + QLatin1Char('0');
            lastColumn = 0;
        }
        const std::string data = line.size() > 10 ? line.substr(8, line.size() - 10) : std::string();
        const int bytes = static_cast<int>(data.size() / 2);
        // Records of a row come in ascending order, each within its row.
        if (offset < lastColumn) {
            stop(i, address, "начинается раньше конца предыдущей записи");
            break;
        }
        if (offset + bytes > ByteColumns) {
            stop(i, address, "выходит за конец строки таблицы из 16 байтов");
            break;
        }
        for (int c = lastColumn + 1; c <= offset; ++c) table[row].Cells[c - 1] = QStringLiteral("FF");
        for (int k = 0; k < bytes; ++k)
            table[row].Cells[offset + k] = QString::fromLatin1(data.substr(static_cast<std::size_t>(k) * 2, 2));
        lastColumn = std::max(lastColumn, offset + bytes);
    }
    pad();
    return reading;
}

void TformUpdateInsertion::showTable(const THexTable& table) {
    QHeaderView* rows = sgHex->verticalHeader();
    QHeaderView* columns = sgHex->horizontalHeader();
    sgHex->setUpdatesEnabled(false);
    // The columns size themselves to their contents once, after the last row, not per cell.
    columns->setSectionResizeMode(QHeaderView::Fixed);
    sgHex->clearContents();
    sgHex->setRowCount(static_cast<int>(table.size()));
    for (int r = 0; r < static_cast<int>(table.size()); ++r) {
        const THexRow& row = table[static_cast<std::size_t>(r)];
        // A row without a label item would show its number; rows not read show nothing.
        sgHex->setVerticalHeaderItem(r, new QTableWidgetItem(row.Label));
        for (int c = 0; c < ByteColumns; ++c)
            if (!row.Cells[c].isNull()) sgHex->setItem(r, c, new QTableWidgetItem(row.Cells[c]));
    }
    // Every row holds one line of text, so the first row's measure fits them all; measuring
    // each of thousands of rows would freeze the window.
    const QAbstractItemView& view = *sgHex;
    rows->setDefaultSectionSize(std::max(rows->sectionSizeHint(0), view.sizeHintForRow(0)));
    columns->setSectionResizeMode(QHeaderView::ResizeToContents);
    sgHex->setUpdatesEnabled(true);
}
