/*
 * Sets up the main window and the settings pages after a connect, from the firmware version and
 * device kind the connect found. TLayout resolves window and page controls by name and sets their
 * enabled, visible or text property directly. A control it cannot find is skipped. AfterConnect
 * makes its calls in a fixed order. Later calls override earlier ones for the same control, so the
 * device-kind settings win over the version gates.
 */
#include "engine/Controller.h"

#include "engine/EngineHost.h"
#include "engine/FirmwareVersion.h"

#include <QVariant>

#include <initializer_list>

namespace {

// The post-connect layout works on the user-interface thread and sets the controls directly.
class TLayout {
public:
    explicit TLayout(IEngineHost& host) : host_(host) {}

    // Controls that cannot be found reach set as null and are skipped, so a missing name does
    // nothing.
    void Enable(std::initializer_list<const char*> windowControls, bool on) {
        for (const char* name : windowControls) set(host_.WindowControl(QLatin1String(name)), "enabled", on);
    }
    void EnableOn(const char* page, std::initializer_list<const char*> controls, bool on) {
        for (const char* name : controls) set(control(page, name), "enabled", on);
    }
    void Show(const char* page, std::initializer_list<const char*> controls, bool on) {
        for (const char* name : controls) set(control(page, name), "visible", on);
    }
    void ShowOne(const char* page, const QString& name, bool on) { set(control(page, name), "visible", on); }
    void Text(const char* page, const char* name, const QString& text) { set(control(page, QLatin1String(name)), "text", text); }

private:
    QObject* control(const char* page, const QString& name) {
        QObject* p = host_.Page(QLatin1String(page));
        return p ? host_.PageControl(p, name) : nullptr;
    }
    static void set(QObject* control, const char* property, const QVariant& value) {
        if (control) control->setProperty(property, value);
    }

    IEngineHost& host_;
};

}  // namespace

void TController::AfterConnect() {
    FirmwareMinor = static_cast<uint16_t>(Minor);
    FirmwareMajor = static_cast<uint16_t>(Major);
    TLayout layout(*host_);

    // A device answering from its boot loader leaves the commands as they were.
    if (Connected) {
        // Only a connected device swaps the connect commands for the working ones; after a
        // boot-loader answer Connected is false.
        layout.Enable({"tbtnConnect", "mnuConnect"}, false);
        layout.Enable({"mnuDisconnect", "tbtnDisconnect", "tbtnRead", "tbtnReadAll", "tbtnWrite", "tbtnWriteAll", "N1",
                       "N2", "tbtnDefault", "tbtnDefaultAll"},
                      true);
        layout.EnableOn("formCommon", {"btLamptest"}, true);
        layout.EnableOn("FormHistory", {"btnBackward", "Button2", "btnClear"}, true);
    }

    // The master key fields start hidden, and Gate(33) or a module shows them again below.
    layout.Show("formCommon", {"lbMasterKey", "meMasterKey"}, false);

    // Single settings by version.
    layout.Show("formPartitions", {"etSyr", "lbSyr"}, Gate(15));
    layout.Show("formPartitions", {"meCA", "lbCA", "lbWithoutLimit", "cbWithoutLimit"}, Gate(21));
    // Nine edits, etNomZone11 to etNomZone33, one for each resistor and loop.
    for (int resistor = 1; resistor <= 3; ++resistor)
        for (int loop = 1; loop <= 3; ++loop)
            layout.ShowOne("formACPs", QStringLiteral("etNomZone%1%2").arg(resistor).arg(loop), Gate(27));
    if (Gate(27)) layout.Show("formCommon", {"RzGroupBox2"}, true);
    if (Gate(33))
        layout.Show("formCommon", {"btLamptest", "lbMasterKey", "meMasterKey", "RzGroupBox5", "RzGroupBox6"}, true);
    else
        layout.Show("formCommon", {"btLamptest", "RzGroupBox5", "RzGroupBox6"}, false);

    // Device kind: the page tree and the settings only one kind has.
    const bool module = IsModule();
    putPageList(module);
    // This runs after the gate checks, so on a module btLamptest and RzGroupBox2 stay hidden
    // whatever Gates 27 and 33 gave.
    layout.Show("formCommon", {"RzGroupBox2", "btLamptest"}, !module);
    if (module) layout.Show("formCommon", {"lbMasterKey", "meMasterKey"}, true);

    const bool from1005 = ModuleFrom1005(Major, Minor);
    layout.Show("formKbds", {"lbACIDcode", "cbACIDcode"}, from1005);
    layout.Show("formCommon", {"Label4"}, from1005);
    layout.Show("formCommon", {"Label1"}, !from1005);

    // Only firmware 0.38 gets the three-second text, and every other version gets four seconds.
    layout.Text("formCommon", "rbAlarmBtnOn4",
                Major == 0 && Minor == 38 ? QStringLiteral("Непрерывно держать 3 секунды")
                                          : QStringLiteral("Непрерывно держать 4 секунды"));

    layout.Show("formCommon", {"rgSyr"}, Gate(38));
    layout.Show("formPartitions", {"lbSyr1", "cbSyr1"}, Gate(38));
    layout.Show("formCommon", {"RzGroupBox7"}, Gate(39));
}

// Replaces the page tree's nodes by the module or the panel list and shows the general page.
void TController::putPageList(bool module) {
    host_->SetPageTree(module);
    SetCurrentPage(host_->Page(QStringLiteral("formCommon")));
    // formKbds and FormHistory are hidden after the tree is replaced, whichever device kind was
    // connected.
    for (const char* name : {"formKbds", "FormHistory"})
        if (QObject* page = host_->Page(QLatin1String(name))) host_->HidePage(page);
    host_->SelectFirstTreeNode();
}
