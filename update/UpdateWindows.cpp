/*
 * Holds the two firmware windows, the HEX viewer parented to the main form and the update dialog,
 * and registers itself with the main form for as long as it lives. The one-argument constructor
 * loads the embedded panel and module images. The update offer, the panel image version and the
 * engineering flash over the viewer all go through this object.
 */
#include "update/UpdateWindows.h"

#include "ui/FormMain.h"
#include "update/EngineeringFlash.h"
#include "update/FormUpdateIns.h"
#include "update/FormUpdateInsertion.h"

TUpdateWindows::TUpdateWindows(TformMain& formMain)
    : TUpdateWindows(formMain, TFirmwareImage::LoadPanelImage(), TFirmwareImage::LoadModuleImage()) {}

TUpdateWindows::TUpdateWindows(TformMain& formMain, const TFirmwareImage& panelImage, const TFirmwareImage& moduleImage)
    : formMain_(formMain),
      viewer_(new TformUpdateInsertion(&formMain)),
      dialog_(std::make_unique<TformUpdateIns>(formMain, panelImage, moduleImage)) {
    formMain_.SetFirmwareUpdate(this);
}

TUpdateWindows::~TUpdateWindows() {
    // Clears the main form's pointer only when it still names this object, so another registration
    // is left in place.
    if (formMain_.FirmwareUpdate() == this) formMain_.SetFirmwareUpdate(nullptr);
    dialog_.reset();
    delete viewer_.data();
}

TformUpdateInsertion& TUpdateWindows::formUpdateInsertion() { return *viewer_; }

TformUpdateIns& TUpdateWindows::formUpdateIns() { return *dialog_; }

bool TUpdateWindows::PanelImageVersion(int& major, int& minor) {
    // The check runs whenever a panel image is embedded, even one whose version does not read.
    const TFirmwareImage& image = dialog_->PanelImage();
    // With no embedded panel image this returns false and leaves major and minor untouched.
    if (image.IsEmpty()) return false;
    major = dialog_->ImageVersion[0];
    minor = dialog_->ImageVersion[1];
    return true;
}

void TUpdateWindows::ShowUpdateWindow(bool exitEnabled) { dialog_->Offer(exitEnabled); }

void TUpdateWindows::EngineeringFlash() { TEngineeringFlash(formMain_, *viewer_).Run(); }
