#pragma once

#include <QDialog>

#include <memory>
#include <optional>

#include "ui/HeldRequests.h"
#include "update/FirmwareImage.h"

class QLabel;
class QProgressBar;
class QPushButton;
class TformMain;
class TUpdateThread;

// The firmware-update offer window "Перепрошивка панели". It holds the embedded panel and module
// images and, after a connect, offers the panel image to a device that is older or answers from
// its boot loader (the worker's firmware check shows it). The user leaves without flashing or
// starts the flashing thread, which reports into this window; leaving after a start reconnects.
//
// The window's state is the main window's UpdateMode (0 shown, 1 started, 2 under way or failed,
// 3 flashed), which the connect command reads. The window is a top-level window of its own: the
// main window is disabled while it is shown, and a child would be disabled with it.
class TformUpdateIns : public QDialog {
    Q_OBJECT
public:
    // Takes the images, works out their versions and extends the main window's title.
    TformUpdateIns(TformMain& formMain, const TFirmwareImage& panelImage, const TFirmwareImage& moduleImage);
    ~TformUpdateIns() override;  // stops and waits for a flashing thread still running

    const TFirmwareImage& PanelImage() const { return memRes; }
    const TFirmwareImage& ModuleImage() const { return memResRS485; }
    // Major and minor number of the panel image, then of the module image; -1 when unset.
    int ImageVersion[4] = {-1, -1, -1, -1};
    int UpdateMode() const;

    // Resets the window for a new offer and shows it, the exit button enabled or not.
    void Offer(bool exitEnabled);
    void FormShow();
    // Whether a flashing thread of this window is still running.
    bool Flashing() const;

    // --- reports of the flashing thread; user-interface thread -------------------------------
    void MarkFailed();
    void SetProgressTotal(int imageLines);
    void StepProgress();
    void CompleteProgress();
    void ShowElapsed(qint64 seconds);
    void ShowElapsedInRemaining(qint64 seconds);
    void ShowRemaining(qint64 elapsedSeconds);
    void ShowEnteringBoot();
    void ShowErasing();
    void ShowLoading();
    void DisableExit();
    void ShowSuccess();
    // Notes why the image was refused before any command; the failure text then carries it.
    void ShowImageFault(const QString& fault);
    void ShowFailure();

    QLabel* Label2 = nullptr;
    QLabel* lbOldName = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* lbNewName = nullptr;
    QLabel* lbError = nullptr;
    QLabel* lbTimeAfterHead = nullptr;
    QLabel* lbTimeAfter = nullptr;
    QLabel* lbTimeLostHead = nullptr;
    QLabel* lbTimeLost = nullptr;
    QProgressBar* RzProgressBar1 = nullptr;
    QPushButton* btnUpdateVer = nullptr;
    QPushButton* btnExit = nullptr;

public slots:
    void btnUpdateVerClick();
    void btnExitClick();

protected:
    // The two buttons are the only way out: Escape and the window's close request do nothing.
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void buildLayout();
    void setUpdateMode(int mode);
    void setError(const QString& text, const QString& colour);
    void setTimeLabelsVisible(bool visible);
    void stopFlashing();
    void leave();

    TformMain& formMain;
    TFirmwareImage memRes;
    TFirmwareImage memResRS485;
    std::unique_ptr<TUpdateThread> FlashThread;
    // While the window is shown (and its flashing thread runs) the main window's close and the
    // disconnect wait until it is left.
    std::optional<THeldRequests::THold> hold_;
    QString imageFault_;  // why the image of the current attempt was refused; empty if it was not
};
