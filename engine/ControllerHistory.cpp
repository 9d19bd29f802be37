/*
 * Pages through the device's event history and shows it in the history grid, 32 records per page,
 * by 16-bit record number. ReadHistoryFirst reads the history pointer and shows the 32 records
 * before it. HistoryBack and HistoryForward move FirstShown by one page and show that page.
 * ReadHistoryRange fills the rows from the cache or from the device. The pair RecordNumbers and
 * RecordCache, guarded by historyLock_, keeps every valid record read, so revisiting a page costs
 * no device reads. ClearHistory erases the device's history behind a wait window.
 */
#include "engine/Controller.h"
#include "engine/DeviceText.h"

#include "engine/EngineHost.h"
#include "engine/OutArray.h"
#include "engine/PagePlans.h"
#include "engine/ReadReport.h"
#include "engine/UiCalls.h"
#include "link/ContactID.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <vector>

namespace {

// One page of the grid, and the step by which paging moves the first shown record number.
constexpr int kPageRecords = 32;
constexpr int kRecordLength = 36;
// Reads of one record before its row shows the error text; a cached record needs none.
constexpr int kRecordReads = 3;

// Grid columns in display order, with colNumber as column 0.
enum TColumn { colNumber = 0, colAccount, colCode, colQualifier, colEvent, colPartition, colZone, colMessage, colCheck, colSent };

const QString ErrorText = QStringLiteral("Ошибка");
const QString YesText = QStringLiteral("Да");
const QString NoText = QStringLiteral("Нет");

// A record as the module returns it is usable only with exactly 36 characters, each a blank,
// '/', a decimal digit, ':' or an upper-case hexadecimal letter.
bool RecordValid(const std::string& rec) {
    return rec.size() == kRecordLength && std::all_of(rec.begin(), rec.end(), [](char c) {
               return c == ' ' || c == '/' || c == ':' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
           });
}

// Each blank ends a field, so two blanks in a row give an empty field and an empty text gives one
// empty field; showHistoryRecord depends on the fields keeping their positions.
std::vector<std::string> SplitAtBlanks(const std::string& text) {
    std::vector<std::string> fields(1);
    for (char c : text) {
        if (c == ' ')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

// Looks only at the seventh character of the message; a shorter message or any other character
// leaves the qualifier cell empty.
QString QualifierText(const std::string& message) {
    if (message.size() < 7) return {};
    if (message[6] == '1') return QStringLiteral("Тревога");
    if (message[6] == '3') return QStringLiteral("Восстановление");
    return {};
}

QString Text(const std::string& s) { return DeviceText(s); }

}  // namespace

void TController::ClearHistoryCache() {
    std::lock_guard guard(historyLock_);
    RecordNumbers.clear();
    RecordCache.clear();
}

// Record numbers are 16-bit and wrap: with the pointer at 10, FirstShown becomes 65514 and the
// page reads 65514 to 65535 and then 0 to 9.
void TController::ReadHistoryFirst() {
    ClearHistoryCache();
    ForwardPaging = true;
    TReadReport report(*this, host_->Page(QStringLiteral("FormHistory")));
    const int pointerItem = PlanHistory(report);
    uint16_t pointer = 0;
    // If the pointer cannot be read, HistoryPointer and FirstShown keep their old values and no
    // page is read.
    if (!report.Result(pointerItem, Dev->ReadHistoryPointer(pointer))) return;
    HistoryPointer = pointer;
    FirstShown = static_cast<uint16_t>(pointer - kPageRecords);
    ReadHistoryRange(FirstShown, pointer);
}

void TController::HistoryBack() {
    BeginBusy();
    ForwardPaging = false;
    // A HistoryPointer of -1 means no pointer has been read; the call then only sets the paging
    // direction.
    if (HistoryPointer != -1) {
        const uint16_t s = FirstShown;
        ReadHistoryRange(static_cast<uint16_t>(s - kPageRecords), s);
        FirstShown = static_cast<uint16_t>(s - kPageRecords);
    }
    EndBusy();
}

void TController::HistoryForward() {
    BeginBusy();
    ForwardPaging = true;
    if (HistoryPointer != -1) {
        const uint16_t s = FirstShown;
        // The next page starts 32 numbers above the first shown one and wraps past 65535 the same
        // way the back step wraps below 0.
        ReadHistoryRange(static_cast<uint16_t>(s + kPageRecords), static_cast<uint16_t>(s + 2 * kPageRecords));
        FirstShown = static_cast<uint16_t>(s + kPageRecords);
    }
    EndBusy();
}

bool TController::ReadHistoryRange(uint16_t from, uint16_t to) {
    // The clearing waits for every cell queued before it, so no cell of the earlier page
    // lands on this one.
    host_->UiCalls()->Run([this] { host_->ClearHistoryGrid(); });
    if (from == to) return true;

    QObject* page = host_->Page(QStringLiteral("FormHistory"));
    QObject* grid = page ? PageControl(page, QStringLiteral("StringGrid1")) : nullptr;
    qsizetype backInsert = 0;
    {
        std::lock_guard guard(historyLock_);
        backInsert = RecordCache.size();
    }

    int row = kPageRecords;  // the oldest record at the bottom, the newest in row 1
    // Comparing n != to rather than n < to lets a range wrap through 0, and row >= 1 caps a longer
    // range at 32 records.
    for (uint16_t n = from; n != to && row >= 1; ++n, --row) {
        // A disconnect does not wait for the rest of the page: an unreadable record may
        // cost minutes on a silent line.
        if (StopRequested.load()) return false;
        const QString key = QString::number(n);
        try {
            std::string rec;
            bool valid = false;
            {
                std::lock_guard guard(historyLock_);
                // The cache is searched by the record's decimal number, and a hit skips the device
                // entirely.
                if (const qsizetype i = RecordNumbers.indexOf(key); i >= 0) {
                    rec = RecordCache.at(i).toStdString();
                    valid = true;
                }
            }
            for (int attempt = 0; !valid && attempt < kRecordReads && !StopRequested.load(); ++attempt) {
                Dev->ReadHistoryRecord(n, rec);
                if (!RecordValid(rec)) continue;
                valid = true;
                std::lock_guard guard(historyLock_);
                // Each new record is inserted at one index, which puts it before those read
                // earlier in the range, so the lists run newest first: forward pages go to the
                // front, backward pages after what was cached when this range began. The min keeps
                // the index within the list's current size.
                const qsizetype at = ForwardPaging ? 0 : std::min(backInsert, RecordCache.size());
                RecordNumbers.insert(at, key);
                RecordCache.insert(at, Text(rec));
            }
            if (valid)
                showHistoryRecord(grid, n, row, rec);
            else
                Out()->AddGrid(grid, ErrorText, row, colAccount);
        } catch (const std::exception&) {
            Out()->AddGrid(grid, key, row, colNumber);
            Out()->AddGrid(grid, ErrorText, row, colAccount);
        }
        Out()->AddControl(grid, RepaintText);
    }
    return true;
}

void TController::showHistoryRecord(QObject* grid, uint16_t number, int row, const std::string& rec) {
    auto cell = [&](int col, const QString& text) { Out()->AddGrid(grid, text, row, col); };
    const std::vector<std::string> fields = SplitAtBlanks(rec);
    if (fields.size() < 4) throw std::runtime_error("history record with fewer than four fields");
    const std::string& sentFlag = fields[2];
    const std::string& message = fields[3];
    const TContactID msg = ContactIdFromString(message);

    cell(colNumber, QString::number(number));
    const bool usable = ContactIdCharsValid(ContactIdToString(msg));
    // A message made only of 'F' characters is an empty slot, so its row keeps just the record
    // number.
    const bool empty = usable && std::all_of(message.begin(), message.end(), [](char c) { return c == 'F'; });
    if (!usable) {
        cell(colAccount, ErrorText);
        return;
    }
    if (empty) {
        cell(colAccount, QString());
        return;
    }
    cell(colMessage, Text(message));
    cell(colAccount, Text(ContactIdAccount(msg)));
    cell(colCode, Text(ContactIdEventCode(msg)));
    cell(colQualifier, QualifierText(message));
    bool hex = false;
    // The partition is read as hexadecimal and shown in decimal, so "0A" becomes 10; text that
    // does not parse leaves the cell empty.
    const int partition = Text(ContactIdPartition(msg)).toInt(&hex, 16);
    if (hex) cell(colPartition, QString::number(partition));
    cell(colZone, Text(ContactIdZone(msg)));
    cell(colCheck, ContactIdChecksumValid(msg) ? YesText : NoText);
    // A sent flag of "0" shows Yes, and any other value shows No.
    cell(colSent, sentFlag == "0" ? YesText : NoText);
}

void TController::ClearHistory() {
    BeginBusy();
    QObject* memo = host_->WindowControl(QStringLiteral("Memo1"));
    Out()->AddMemo(memo, QStringLiteral("Удаление истории"), true, true);
    TUiCalls& ui = *host_->UiCalls();
    ui.Run([this] { host_->ShowWaitWindow(true); });
    // The wait window is closed on either path, and an exception still reaches the caller.
    try {
        if (!Dev->ClearHistory()) Out()->AddMemo(memo, QStringLiteral("Ошибка при удалении истории!"), true, true);
    } catch (...) {
        ui.Run([this] { host_->ShowWaitWindow(false); });
        throw;
    }
    ui.Run([this] { host_->ShowWaitWindow(false); });
    EndBusy();
}
