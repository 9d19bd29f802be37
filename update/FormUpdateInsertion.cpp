#include "update/FormUpdateInsertion.h"

#include "link/ConvertError.h"
#include "link/Hex.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int ByteColumns = 16;

// Why reading a file ended before its end.
enum class TReadEnd {
    Stopped,  // a record out of place: the current row is padded
    Aborted,  // unreadable: the rows stay as they are
};

}  // namespace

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
    sgHex->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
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
    setRowCount(MinRows);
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

void TformUpdateInsertion::setRowCount(int rows) {
    const int old = sgHex->rowCount();
    sgHex->setRowCount(rows - 1);
    // A row without a label item would show its number; rows not read show nothing.
    for (int r = old + 1; r < rows; ++r) setRowLabel(r, QString());
}

void TformUpdateInsertion::setRowLabel(int row, const QString& label) {
    sgHex->setVerticalHeaderItem(row - 1, new QTableWidgetItem(label));
}

void TformUpdateInsertion::setCell(int row, int column, const QString& text) {
    sgHex->setItem(row - 1, column - 1, new QTableWidgetItem(text));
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
    etPath->setText(fileName);
    for (int r = 1; r < RowCount(); ++r) setRowLabel(r, QString());
    sgHex->clearContents();
    setRowCount(MinRows);

    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return;

    int row = 1;
    int lastColumn = 0;  // the last filled byte column of the current row; 0 = none
    auto pad = [&] {
        for (int c = lastColumn + 1; c <= ByteColumns; ++c) setCell(row, c, QStringLiteral("FF"));
        lastColumn = ByteColumns;
    };
    try {
        while (!file.atEnd()) {
            QByteArray raw = file.readLine();
            if (raw.isEmpty() && file.error() != QFileDevice::NoError) throw TReadEnd::Aborted;
            while (raw.endsWith('\n') || raw.endsWith('\r')) raw.chop(1);
            setRowLabel(1, QStringLiteral("00000"));
            // Without the ':': byte count (2), address (4), record type (2), data, checksum (2).
            const std::string line = raw.mid(1).toStdString();
            if (line.size() < 8 || line.compare(6, 2, "00") != 0) continue;  // data records only
            int rowOfRecord = 0;
            int offset = 0;
            try {
                rowOfRecord = static_cast<int>(HexFieldToInt(line.substr(2, 3)));
                offset = static_cast<int>(HexFieldToInt(line.substr(5, 1)));
            } catch (const EConvertError&) {
                throw TReadEnd::Aborted;
            }
            // The record lies in the current row (r = L + 1) or begins the next one (r = L);
            // anything else is a gap or a step back.
            if (row != rowOfRecord + 1 && row != rowOfRecord) throw TReadEnd::Stopped;
            if (row == rowOfRecord) {
                pad();
                ++row;
                if (row >= RowCount()) setRowCount(row + 1);
                setRowLabel(row, QString::fromStdString(HexN(static_cast<uint64_t>(row - 1), 4)) + QLatin1Char('0'));
                lastColumn = 0;
            }
            const std::string data = line.size() > 10 ? line.substr(8, line.size() - 10) : std::string();
            const int bytes = static_cast<int>(data.size() / 2);
            // Records of a row come in ascending order, each within its row.
            if (offset < lastColumn || offset + bytes > ByteColumns) throw TReadEnd::Stopped;
            for (int c = lastColumn + 1; c <= offset; ++c) setCell(row, c, QStringLiteral("FF"));
            for (int k = 0; k < bytes; ++k)
                setCell(row, offset + 1 + k, QString::fromStdString(data.substr(static_cast<std::size_t>(k) * 2, 2)));
            lastColumn = std::max(lastColumn, offset + bytes);
        }
        pad();
    } catch (TReadEnd end) {
        if (end == TReadEnd::Stopped) pad();
    }
}
