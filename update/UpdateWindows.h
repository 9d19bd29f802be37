#pragma once

#include <QPointer>

#include <memory>

#include "ui/FirmwareUpdate.h"
#include "update/FirmwareImage.h"

class TformMain;
class TformUpdateIns;
class TformUpdateInsertion;

// The firmware-update windows of one run: the HEX viewer formUpdateInsertion and the update
// offer dialog formUpdateIns, created after the main window and handed to it as its
// IFirmwareUpdate. Destroy it before the main window.
class TUpdateWindows : public IFirmwareUpdate {
public:
    // With the embedded images.
    explicit TUpdateWindows(TformMain& formMain);
    // With the given images in place of the embedded ones.
    TUpdateWindows(TformMain& formMain, const TFirmwareImage& panelImage, const TFirmwareImage& moduleImage);
    ~TUpdateWindows() override;
    TUpdateWindows(const TUpdateWindows&) = delete;
    TUpdateWindows& operator=(const TUpdateWindows&) = delete;

    bool PanelImageVersion(int& major, int& minor) override;
    void ShowUpdateWindow(bool exitEnabled) override;
    void EngineeringFlash() override;

    TformUpdateInsertion& formUpdateInsertion();
    TformUpdateIns& formUpdateIns();

private:
    TformMain& formMain_;
    QPointer<TformUpdateInsertion> viewer_;  // a child of the main window
    std::unique_ptr<TformUpdateIns> dialog_;
};
