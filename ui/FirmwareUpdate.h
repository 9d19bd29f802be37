#pragma once

// The firmware-update windows as the main window sees them: the update offer dialog with its
// embedded images and the engineering flashing command. The firmware-update subsystem
// implements it and hands it to the main window at start-up (TformMain::SetFirmwareUpdate), so
// that the main window does not depend on that subsystem. User-interface thread only.
class IFirmwareUpdate {
public:
    virtual ~IFirmwareUpdate() = default;

    // The embedded panel image's major and minor number (-1 when its version line does not
    // read); false when no panel image is embedded.
    virtual bool PanelImageVersion(int& major, int& minor) = 0;
    // Shows the update offer dialog with its exit button enabled or disabled.
    virtual void ShowUpdateWindow(bool exitEnabled) = 0;
    // The service menu's engineering flashing command (menu item mnuUpdate).
    virtual void EngineeringFlash() = 0;
};
