#include "engine/Controller.h"
#include "engine/DeviceText.h"

#include "engine/Conversions.h"
#include "engine/EngineHost.h"
#include "engine/MsgFile.h"
#include "engine/PagePlans.h"
#include "engine/PageSnapshot.h"
#include "engine/OutArray.h"
#include "engine/ReadReport.h"
#include "engine/UiCalls.h"
#include "engine/WriteReport.h"

#include <QAbstractItemModel>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <string>

namespace {

constexpr int MaxEntries = 254;
constexpr int EntryColumn = 1;

QString PageName() { return QStringLiteral("formKbds"); }

QString Hex4(int value) { return QString::number(value, 16).toUpper().rightJustified(4, QLatin1Char('0')); }

// A cell of a string grid through the grid's own item model (a child of the grid); empty when
// the cell does not exist. User-interface thread only.
QString GridCell(QObject* grid, int row, int col) {
    auto* model = grid ? grid->findChild<QAbstractItemModel*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    return model ? model->data(model->index(row, col)).toString() : QString();
}

}  // namespace

void TController::ReadKbds() {
    QObject* page = host_->Page(PageName());
    QObject* grid = PageControl(page, QStringLiteral("SG"));
    TReadReport report(*this, page);
    const TKbdsPlan plan = PlanKbds(*this, report);

    // A count that could not be read leaves the count and the list as the page showed them,
    // so that a write does not empty the module's list.
    int count = 0;
    if (report.Result(plan.List, Dev->ReadNetworkCount(count))) {
        QueueControl(page, QStringLiteral("etKBSNum"), QString::number(count));
        // Rows the module does not report are empty entries.
        if (grid)
            for (int r = std::min(count, MaxEntries) + 1; r <= MaxEntries; ++r)
                Out()->AddGrid(grid, QStringLiteral("0000"), r, EntryColumn);
    }

    // Every row is a value of its own: one a stop leaves unread is named and counted too.
    std::vector<int> rows;
    for (int r = 1; r <= std::min(count, MaxEntries); ++r)
        rows.push_back(report.Plan(QStringLiteral("№ в сети в строке %1").arg(r), PlanControls::NetworkGrid()));
    for (int r = 1; r <= static_cast<int>(rows.size()); ++r) {
        if (StopRequested.load()) return;
        std::string number;
        // A row the module does not give keeps what it showed, like every value not read: an
        // empty entry in its place would stand in current.ini and go out with a later write.
        const bool ok = report.Result(rows[static_cast<size_t>(r - 1)], Dev->ReadNetworkNumber(r - 1, number));
        if (grid && ok) Out()->AddGrid(grid, DeviceText(number), r, EntryColumn);
    }

    if (!Planned(plan.LinkLossCode)) return;
    std::string code;
    if (!report.Result(plan.LinkLossCode, Dev->ReadLinkLossCode(code))) return;
    // The module keeps the code as QXYZ, the event-text table's keys read XYZQ; a code the
    // table does not hold shows its first item.
    const QString text = DeviceText(code);
    QueueControl(page, QStringLiteral("cbACIDcode"), QString::number(MsgFile.IndexOf(text.mid(1, 3) + text.left(1))));
}

void TController::WriteKbds() {
    QObject* page = host_->Page(PageName());
    TWriteReport report(*this, page);
    const TKbdsPlan plan = PlanKbds(*this, report);
    QObject* countEdit = PageControl(page, QStringLiteral("etKBSNum"));
    QObject* grid = PageControl(page, QStringLiteral("SG"));
    QObject* codeList = PageControl(page, QStringLiteral("cbACIDcode"));

    int own = 0;
    Dev->GetObjectNumber(own);
    const QString ownNumber = Hex4(own);
    QueueControl(host_->Page(QStringLiteral("formCommon")), QStringLiteral("etObjN"), ownNumber);

    // The page's values as they stand now, taken at once on the user-interface thread.
    QStringList cells;
    QString codeText;
    TPageSnapshot marks;  // of values a read could not get
    const bool taken = host_->UiCalls()->Run([&] {
        marks.TakeHere(host_, page, PlanControls::NetworkList() + PlanControls::LinkLossCode());
        bool ok = false;
        const int count = countEdit ? countEdit->property("text").toString().trimmed().toInt(&ok) : 0;
        for (int r = 1; r <= (ok ? std::clamp(count, 0, MaxEntries) : 0); ++r) cells << GridCell(grid, r, EntryColumn);
        codeText = codeList ? codeList->property("currentText").toString() : QString();
    });
    if (!taken) return;

    // A list or code a read could not get is left out: the module keeps its own.
    if (!LeftOutUnread(page, marks, PlanControls::NetworkList())) writeNetworkList(report, plan.List, grid, ownNumber, cells);
    report.Done(plan.List);

    // The list's items read XYZQ, the module takes QXYZ. Without a selected item there is no
    // code to write, and the log pane says so.
    if (!Planned(plan.LinkLossCode)) return;
    if (!LeftOutUnread(page, marks, PlanControls::LinkLossCode())) {
        if (codeText.size() >= 4)
            Dev->WriteLinkLossCode((codeText.mid(3, 1) + codeText.left(3)).toStdString());
        else
            ReportNoSelection(page, QStringLiteral("код тревоги при пропадании связи с панелью"));
    }
    report.Done(plan.LinkLossCode);
}

void TController::writeNetworkList(TWriteReport& report, int item, QObject* grid, const QString& ownNumber,
                                   const QStringList& cells) {
    QObject* page = report.Page();
    // Only network numbers go out, and the module's own number must not stand in its list.
    QStringList list;
    bool ownFound = false;
    for (int r = 1; r <= cells.size(); ++r) {
        QString number;
        if (!NetworkNumberText(cells[r - 1], number)) {
            CountNotWritten();
            logLine(QStringLiteral("Номер Торвикс %1 в строке %2 не записан: нужны четыре шестнадцатеричные цифры")
                        .arg(QuotedValue(cells[r - 1]), QString::number(r)));
        } else if (number == ownNumber)
            ownFound = true;
        else
            list << number;
    }
    if (ownFound) Out()->AddMsg(QStringLiteral("Номер Торвикс совпадает с номером RS485 и будет удален из списка!"));
    if (list.size() != cells.size()) {
        QueueControl(page, QStringLiteral("etKBSNum"), QString::number(list.size()));
        if (grid) {
            for (int r = 1; r <= list.size(); ++r) Out()->AddGrid(grid, list[r - 1], r, EntryColumn);
            Out()->AddControl(grid, RepaintText);
        }
    }

    Dev->WriteNetworkCount(std::to_string(list.size()));
    for (int r = 1; r <= list.size(); ++r) {
        if (StopRequested.load())
            report.Stop({item}, QStringLiteral("работа с устройством остановлена, записано номеров Торвикс: %1 из %2")
                                   .arg(r - 1)
                                   .arg(list.size()));
        Dev->WriteNetworkNumber(r - 1, list[r - 1].toStdString());
    }
}
