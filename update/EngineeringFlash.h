#pragma once

#include <QFile>
#include <QString>

#include "ui/FormMain.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

class QProgressBar;
class TController;
class TformUpdateInsertion;

// The service menu's engineering flashing command ("Обновление версии прошивки"): flashes the
// connected panel or RS-485 module from the Intel HEX file shown in the HEX viewer, directly on
// the user-interface thread, records every line command and answer in "1.txt" in the current
// working folder, and ends the connection afterwards.
//
// A file that failed the viewer's whole-image check is refused before anything is sent. A panel
// gets "BL" (unless it answers from its boot loader), the "EE" erase, the line groups
// from table row 5 on and then the group of rows 1 to 4, sent once. A module gets the "BE"
// erase, the groups from row 1 on, and a closing "EE" with four check sums over the groups'
// check bytes.
class TEngineeringFlash {
public:
    TEngineeringFlash(TformMain& formMain, TformUpdateInsertion& viewer);

    // The whole command (the main window's mnuUpdateClick).
    void Run();

    // The log of line commands and answers, in the current working folder.
    static QString LogFileName() { return QStringLiteral("1.txt"); }

private:
    // A table the line commands cannot be built from; what() is the user's message (UTF-8).
    class TTableError : public std::runtime_error {
    public:
        explicit TTableError(const QString& text) : std::runtime_error(text.toStdString()) {}
    };

    // Flashes the viewer's table; an error line goes to the log pane, a table the commands
    // cannot be built from raises TTableError before the first command. Runs between the
    // suspended poll and the finishing steps.
    void flash(TController& c);
    // The group of table rows first to first + 3 as a line command; rows beyond the table count
    // as 16 x "FF". Raises TTableError when the group has no data or a cell is no hex byte.
    std::string groupCommand(int first, uint8_t& check) const;
    // Runs one device command; a failure of the line under it fails the command (see the
    // definition) instead of ending the flash with an exception.
    bool deviceCommand(TController& c, const std::function<bool()>& send);
    // Up to three attempts with the echo rule, each written to 1.txt; true when one was good.
    bool sendGroup(TController& c, const std::string& command);
    void addModuleSum(uint8_t check);
    void writeLog(const std::string& line);
    void step();
    void finish(TController& c);
    void addMemoLine(const QString& text);

    TformMain& formMain;
    TformUpdateInsertion& viewer;
    QProgressBar* progress_ = nullptr;
    QFile log_;
    std::array<uint8_t, 4> moduleSums_{};
    int group_ = 1;  // G: runs 1 to 8, then from 1 again
    // The line is the flash's alone from its first command to the finishing steps.
    std::optional<TformMain::TLineHold> line_;
};
