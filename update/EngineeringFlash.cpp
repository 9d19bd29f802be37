#include "update/EngineeringFlash.h"

#include "engine/Controller.h"
#include "engine/MainThread.h"
#include "engine/UiCalls.h"
#include "engine/WaitPumping.h"
#include "link/ComPortWorker.h"
#include "link/DeviceError.h"
#include "link/Hex.h"
#include "ui/FileWriteFailure.h"
#include "ui/FormMain.h"
#include "update/BootLine.h"
#include "update/FormUpdateInsertion.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

constexpr int LinePauseMs = 40;
constexpr uint32_t FinalWaitMs = 15000;
constexpr int32_t FinalStepMs = 150;
const QString EraseError = QStringLiteral("ОШИБКА! Прошивка не обновлена! Не удалось стереть содержимое флэш.");
const QString WriteError = QStringLiteral("ОШИБКА! Прошивка не обновлена! Не удалось записать строку из файла прошивки.");

const QString ErrorCaption = QStringLiteral("Ошибка");

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool IsHexByte(const QString& cell) {
    auto hex = [](QChar c) { return c.isDigit() || (c.toUpper() >= QLatin1Char('A') && c.toUpper() <= QLatin1Char('F')); };
    return cell.size() == 2 && hex(cell[0]) && hex(cell[1]);
}

}  // namespace

TEngineeringFlash::TEngineeringFlash(TformMain& main, TformUpdateInsertion& hexViewer)
    : formMain(main), viewer(hexViewer) {}

void TEngineeringFlash::Run() {
    if (viewer.exec() != QDialog::Accepted) return;
    log_.setFileName(LogFileName());
    if (!log_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        QMessageBox::critical(&formMain, ErrorCaption,
                              QStringLiteral("Не удалось создать файл %1: %2.")
                                  .arg(LogFileName(), FileWriteFailure(LogFileName(), log_.error())));
        return;
    }
    progress_ = qobject_cast<QProgressBar*>(formMain.WindowControl(QStringLiteral("RzProgressBar1")));
    if (progress_) progress_->setValue(progress_->minimum());

    TController* c = formMain.Controller();
    if (!c) {
        log_.close();
        return;
    }
    // The waits below let window events through (the worker's end of its command, the final
    // wait): a close or a disconnect asked for meanwhile runs once the flash has ended, never
    // under it.
    const THeldRequests::THold hold = formMain.HoldConnection(QStringLiteral("закончится прошивка"));
    if (!viewer.etPath->text().isEmpty() && !viewer.ImageFault().isEmpty()) {
        // Refused before anything is sent: the device keeps its firmware and the connection
        // stays, so the file can be mended and flashed again.
        log_.close();
        QMessageBox::critical(&formMain, ErrorCaption,
                              QStringLiteral("Файл прошивки не подходит, в устройство ничего не отправлено.\n") +
                                  viewer.ImageFault());
        return;
    }
    QString error;
    if (!viewer.etPath->text().isEmpty()) {
        try {
            flash(*c);
        } catch (const TTableError& e) {
            error = QString::fromUtf8(e.what());
        } catch (const std::exception&) {
            error = QStringLiteral("Прошивка прервана из-за внутренней ошибки.");
        }
    }
    finish(*c);
    log_.close();
    if (!error.isEmpty()) QMessageBox::critical(&formMain, ErrorCaption, error);
}

void TEngineeringFlash::flash(TController& c) {
    // The worker keeps its hands off the port: no poll, no new command, nothing under way.
    c.PollSuspended.store(true);
    c.BeginBusy();
    QCoreApplication::processEvents();
    // A command stored while events ran (a page read clicked as the flash began) runs first, whole:
    // the worker is not idle from the moment a command is stored until it has run.
    if (TMainThread* worker = formMain.MainThread())
        formMain.UiCalls()->WaitServing([worker] { return worker->Idle() || worker->Finished(); });
    // From here on no command reaches the worker until the finishing steps: a click during the
    // final wait would otherwise send a frame to a device that is restarting.
    line_.emplace(formMain.TakeLine());

    const int rows = viewer.RowCount();
    if (progress_) progress_->setRange(0, (rows - 1) / 4 + 103);

    // Every line command is built before the first command is sent: a table that gives no
    // command (rows without data) stops here, while the device still holds its firmware.
    const bool module = c.Major >= 100;
    std::vector<std::string> groups;
    for (int r = module ? 1 : 5; r < rows; r += 4) {
        uint8_t check = 0;
        groups.push_back(groupCommand(r, check));
        addModuleSum(check);
    }
    std::string firstGroup;
    if (!module) {
        uint8_t check = 0;
        firstGroup = groupCommand(1, check);
    }

    std::string answer;
    if (!module) {
        if (c.VersionText.find("BootLdr") == std::string::npos) {
            deviceCommand(c, [&] { return c.SendBootCommand("BL", answer, true); });
            step();
        }
    } else {
        step();
        bool erased = false;
        for (int attempt = 0; attempt < 3 && !erased; ++attempt)
            erased = deviceCommand(c, [&] { return c.SendEraseCommand("BE", answer, true); });
        if (!erased) return;
    }

    step();
    if (!module) {
        bool erased = false;
        for (int attempt = 0; attempt < 3 && !erased; ++attempt)
            erased = deviceCommand(c, [&] { return c.SendEraseCommand("EE", answer, true); });
        if (!erased) {
            addMemoLine(EraseError);
            return;
        }
    }
    step();

    bool ok = true;
    for (std::size_t g = 0; g < groups.size() && ok; ++g) {
        ok = sendGroup(c, groups[g]);
        if (ok) step();
    }

    if (ok && !module) {
        // The group of rows 1 to 4 goes last, once: until it is written the panel stays in its
        // boot loader.
        ok = deviceCommand(c, [&] { return c.SendFlashLine(firstGroup, answer, true); });
        pause(LinePauseMs);
        if (ok) step();
    }
    if (ok && module) {
        std::string closing = "EE";
        for (uint8_t sum : moduleSums_) closing += HexN(sum, 2);
        ok = false;
        for (int attempt = 0; attempt < 3 && !ok; ++attempt)
            ok = deviceCommand(c, [&] { return c.SendEraseCommand(closing, answer, true); });
    }

    if (ok) {
        WaitPumping(FinalWaitMs, [this] { step(); }, FinalStepMs);
        if (progress_) progress_->setValue(progress_->maximum());
    } else {
        addMemoLine(WriteError);
    }
}

std::string TEngineeringFlash::groupCommand(int first, uint8_t& check) const {
    std::string data;
    for (int row = first; row < first + 4; ++row) {
        if (row < viewer.RowCount()) {
            for (int column = 1; column <= 16; ++column) {
                const QString cell = viewer.Cell(row, column);
                if (!cell.isEmpty() && !IsHexByte(cell))
                    throw TTableError(QStringLiteral("Прошивка не начата, в устройство ничего не отправлено: в строке "
                                                     "%1 таблицы значение «%2» не является шестнадцатеричным байтом.")
                                          .arg(viewer.RowLabel(row), cell));
                data += cell.toLatin1().toStdString();
            }
        } else {
            data += std::string(32, 'F');
        }
    }
    if (data.empty())
        throw TTableError(QStringLiteral("Прошивка не начата, в устройство ничего не отправлено: в строках таблицы "
                                         "с %1 по %2 нет данных.")
                              .arg(first)
                              .arg(std::min(first + 3, viewer.RowCount() - 1)));
    const TBootLine line = BootLineCommand(viewer.RowLabel(first).left(4).toLatin1().toStdString(), data);
    check = line.Check;
    return line.Command;
}

bool TEngineeringFlash::sendGroup(TController& c, const std::string& command) {
    bool good = false;
    for (int attempt = 0; attempt < 3 && !good; ++attempt) {
        std::string answer;
        writeLog(command);
        const bool sent = deviceCommand(c, [&] { return c.SendFlashLine(command, answer, true); });
        writeLog(TrimText(answer));
        good = GoodEcho(command, sent, answer);
        pause(LinePauseMs);
    }
    return good;
}

bool TEngineeringFlash::deviceCommand(TController& c, const std::function<bool()>& send) {
    try {
        return send();
    } catch (const EDeviceError&) {
        // The line itself failed (the device unplugged, the port gone): the command failed as
        // it would against a silent device, and the flash ends with its own error line. The
        // dead port is closed, so that the tries left and the exit sequence of the disconnect
        // that ends the connection send nothing over it.
        if (c.Dev && c.Dev->Worker) c.Dev->Worker->ClosePortIfOpen();
        return false;
    }
}

void TEngineeringFlash::addModuleSum(uint8_t check) {
    // Groups 1 and 2 go into sum 1, 3 and 4 into sum 2, ..., group 9 into sum 1 again.
    moduleSums_[static_cast<std::size_t>((group_ + 1) / 2 - 1)] ^= check;
    group_ = group_ == 8 ? 1 : group_ + 1;
}

void TEngineeringFlash::writeLog(const std::string& line) {
    log_.write(line.data(), static_cast<qint64>(line.size()));
    log_.write("\n", 1);
    log_.flush();
}

void TEngineeringFlash::step() {
    if (progress_) progress_->setValue(std::min(progress_->value() + 1, progress_->maximum()));
}

void TEngineeringFlash::finish(TController& c) {
    c.PollSuspended.store(false);
    c.EndBusy();
    pause(100);
    // Ends the connection through a queued press of the disconnect button.
    c.ConnectFailed();
    line_.reset();
}

void TEngineeringFlash::addMemoLine(const QString& text) { formMain.LogPane()->appendPlainText(text); }
