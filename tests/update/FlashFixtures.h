#pragma once

// The two ways firmware reaches a device, each with the real main window against the
// emulator's boot loader: the offered update (the update dialog and its flashing thread) and
// the service menu's engineering flashing (the HEX viewer's table, every line attempt recorded
// in "1.txt").
#include "HexRecords.h"
#include "guisupport/MainWindowRig.h"
#include "engine/MainThread.h"
#include "ui/FormMain.h"
#include "update/EngineeringFlash.h"
#include "update/FirmwareImage.h"
#include "update/FormUpdateIns.h"
#include "update/FormUpdateInsertion.h"
#include "update/UpdateWindows.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// The offered update: a window whose panel image is `image` (no module image), on a panel.
struct OfferFixture {
    explicit OfferFixture(const TFirmwareImage& image) { rig.SetFirmwareImages(image, TFirmwareImage()); }
    explicit OfferFixture(const QStringList& image) : OfferFixture(TFirmwareImage(image)) {}
    TformUpdateIns& dialog() { return rig.UpdateWindows().formUpdateIns(); }
    int mode() { return rig.Window().UpdateMode; }
    bool workerIdle() { return rig.Window().MainThread() && rig.Window().MainThread()->Idle(); }

    TMainWindowRig rig{DeviceEmulator::Kind::Panel};
};

// The engineering flash with the real window: a temporary current folder for "1.txt", a HEX
// file of `rows` byte rows, the viewer answered with that file (or with none) and OK.
class EngineeringFlashTest : public ::testing::Test {
protected:
    void SetUp() override {
        oldCurrent_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(cwd_.path()));
    }
    void TearDown() override { QDir::setCurrent(oldCurrent_); }

    // The rows as 16-byte data records from address 0 and the end-of-file record; as most
    // compilers write them, `compilerFraming` adds an extended-address record of 0000 first and a
    // start-address record before the end.
    QString writeHex(const hexrec::ByteRows& rows, bool compilerFraming = false) {
        std::vector<std::string> lines;
        if (compilerFraming) lines.push_back(":020000040000FA");
        for (std::size_t r = 0; r < rows.size(); ++r) lines.push_back(hexrec::Record(static_cast<int>(r * 16), rows[r]));
        if (compilerFraming) lines.push_back(hexrec::Record(0, {0x00, 0x00, 0x01, 0x00}, 5));
        lines.push_back(hexrec::EndOfFile());
        return writeLines(lines);
    }

    // The lines, each ended by `lineEnd`, as a HEX file.
    QString writeLines(const std::vector<std::string>& lines, const std::string& lineEnd = "\r\n") {
        const QString path = files_.filePath(QStringLiteral("fw.hex"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        for (const std::string& line : lines) file.write((line + lineEnd).c_str());
        return path;
    }

    // Runs the command: the viewer reads `hexPath` (none when empty) and closes with OK; the
    // exit-mode window of the disconnect that ends the connection, and a message box, are
    // answered (within `answersWithin` of the start: longer than the flash takes). Returns the
    // commands the device received during the flash.
    std::vector<std::string> run(TMainWindowRig& rig, const QString& hexPath,
                                 std::chrono::milliseconds answersWithin = std::chrono::seconds(60)) {
        const TAnswers answers = start(rig, hexPath, answersWithin);
        // The finishing steps end the connection through the queued disconnect.
        EXPECT_TRUE(WaitUntil([&] { return !rig.Window().Connected(); }, std::chrono::seconds(30)));
        delete answers.Box.data();
        delete answers.Exit.data();
        // The disconnect's exit sequence ("rb" to a panel, "qt" to a module) is not part of
        // the flash.
        auto commands = rig.Emulator().Commands();
        while (!commands.empty() && (commands.back() == "rb" || commands.back() == "qt")) commands.pop_back();
        return commands;
    }

    // The answerers of the windows the command may open; a test deletes those it no longer needs.
    struct TAnswers {
        QPointer<QTimer> Box;
        QPointer<QTimer> Exit;
    };
    // Starts the command on a cleared device log: the viewer reads `hexPath` (none when empty)
    // and closes with OK, after which `afterViewer` runs, if given; the next message box and
    // exit-mode window will be answered.
    TAnswers start(TMainWindowRig& rig, const QString& hexPath,
                   std::chrono::milliseconds answersWithin = std::chrono::seconds(60),
                   const std::function<void()>& afterViewer = {}) {
        AnswerNextModal("TformUpdateInsertion", [hexPath, afterViewer](QWidget* w) {
            auto* viewer = static_cast<TformUpdateInsertion*>(w);
            if (!hexPath.isEmpty()) viewer->ReadHexFile(hexPath);
            viewer->accept();
            if (afterViewer) afterViewer();
        });
        TAnswers answers{answerMessageBox(answersWithin),
                         AnswerNextModal("TformExitMessage", [](QWidget* w) { static_cast<QDialog*>(w)->accept(); },
                                         answersWithin)};
        rig.Emulator().ClearLog();
        rig.Window().mnuUpdateClick();
        return answers;
    }

    // Notes the caption and text of the next message box and closes it.
    QPointer<QTimer> answerMessageBox(std::chrono::milliseconds within) {
        messages_.clear();
        captions_.clear();
        return AnswerNextModal("QMessageBox", [this](QWidget* w) {
            captions_ << w->windowTitle();
            messages_ << static_cast<QMessageBox*>(w)->text();
            static_cast<QMessageBox*>(w)->accept();
        }, within);
    }

    QStringList logLines() const {
        QFile file(QDir(cwd_.path()).filePath(TEngineeringFlash::LogFileName()));
        if (!file.open(QIODevice::ReadOnly)) return {QStringLiteral("<no 1.txt>")};
        return QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    static QProgressBar* progress(TMainWindowRig& rig) {
        return qobject_cast<QProgressBar*>(rig.Window().WindowControl(QStringLiteral("RzProgressBar1")));
    }

    QStringList messages_;
    QStringList captions_;

private:
    QTemporaryDir cwd_;
    QTemporaryDir files_;
    QString oldCurrent_;
};
