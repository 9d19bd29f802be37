// The settings pages loading a settings file: the bytes as current.ini or a settings file the
// user loads, read into the seven pages (with their rules and the event table behind the zones
// and network-number lists) and into the two connection dialogs, then saved again. An error a
// page raises ends its load, as the program's load reports it in a message box.
#include "FuzzSupport.h"

#include "engine/MsgFile.h"
#include "pages/PageFactory.h"
#include "ui/DlgConnect.h"
#include "ui/FormConnectionType.h"
#include "ui/FormIncl.h"
#include "ui/IniFile.h"

#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <stdexcept>

#ifndef TORVIX_SOURCE_DIR
#error "TORVIX_SOURCE_DIR must name the source tree"
#endif

namespace {

QWidget* Pane = nullptr;
QList<TformIncl*> Pages;
TdlgConnect* Connect = nullptr;
TformConnectionType* ConnectionType = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    FuzzWidgetsApp(argc, argv);
    if (!MsgFile.LoadFromFile(QStringLiteral(TORVIX_SOURCE_DIR "/resources/Messages.txt")))
        throw std::runtime_error("no event table");
    Pane = new QWidget();
    Pages = CreateSettingsPages(Pane);
    // The lines about values a file holds that a page does not take go nowhere here.
    for (TformIncl* page : Pages) page->SetLogLine([](const QString&) {});
    Connect = new TdlgConnect();
    ConnectionType = new TformConnectionType();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TIniFile ini(FuzzScratchFile(FuzzBytes(data, size)));
    for (TformIncl* page : Pages) {
        try {
            page->LoadFromIni(ini);
        } catch (const std::exception&) {
            // Reported to the user; the controls visited before keep what was loaded.
        }
    }
    // The connection dialog reads the fields of one link type.
    Connect->LinkConverter = size % 3 == 0;
    Connect->LinkDevice = size % 3 == 1;
    Connect->LinkDeviceViaConverter = size % 3 == 2;
    Connect->LoadFromIni(ini);
    ConnectionType->LoadFromIni(ini);

    TIniFile saved(QString{});
    for (TformIncl* page : Pages) page->SaveToIni(saved);
    Connect->SaveToIni(saved);
    ConnectionType->SaveToIni(saved);
    return 0;
}
