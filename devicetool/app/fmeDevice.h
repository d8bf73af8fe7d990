// TfrmDevice: the tile of one logger on the main frame. It shows the state
// of its TTileChain (which holds every rule: selection, boxes, task chains)
// and hands the chain the transfer messages, the clicks and the PIN menu.
//
// Progress messages of a readout may come thousands of times a second; the
// tile keeps only the latest and paints it at most 25 times a second.
#pragma once

#include <QFrame>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "devicetool/uTileChain.h"
#include "platform/ui/MessageWindow.h"

class QLabel;
class QMenu;
class QProgressBar;
class QToolButton;
class QWidget;

namespace jov::devicetool {

class TMainAppFramePXNJOV420;

class TfrmDevice final : public QFrame, public TDeviceTile {
    Q_OBJECT
public:
    static constexpr int kFullHeight = 160;
    static constexpr int kCompactHeight = 48;
    static constexpr int kProgressPaintMs = 40;
    static constexpr int kProgressBarHeight = 16;

    TfrmDevice(TMainAppFramePXNJOV420& frame, TControllerJOV420& controller, std::uint32_t serial,
               const std::string& comPort, QWidget* parent);
    ~TfrmDevice() override;

    TTileChain& chain() { return *FChain; }
    const TTileChain& chain() const { return *FChain; }

    // --- TDeviceTile
    std::string ComPort() const override { return FChain->ComPort; }
    std::uint32_t SerialNumber() const override { return FChain->serial; }
    TfrmProgressResult Execute(devicelink::TBaseController& controller, TfreTaskKind sTask,
                               std::string& sAnswer) override;
    void SetMissionOperatorDisabledColorBlack() override;
    platform::WindowHandle TransferWindow() const override;
    void TileChanged() override;
    void ShowConfiguration(const TConfigurationTexts& texts) override;

    // PosNo.
    void setPosition(int number);
    // A press on the tile (mouse, keyboard, assistive tools): selects or
    // deselects it when it may be selected.
    void pressTile();
    // The online button's picture: 0 grey, 1 under the mouse, 2 viewed.
    void setOnlinePicture(int picture);
    QString serNumText() const;
    QString activeText() const;
    TStateColour activeColour() const { return FChain->look.activeColour; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    // Space or Enter: the press of a left click.
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildFull();
    void buildCompact();
    void buildPinMenu();
    void onMessage(const platform::Message& message);
    void paintProgress();
    void showLook();
    void showPictures();
    void showSelection();
    void showProgress();
    // The name and description assistive tools read: number, serial, state.
    void showAccessibleText();
    void openPinMenu(const QPoint& globalPos);
    void btnOnlineViewClick();

    TMainAppFramePXNJOV420& FFrame;
    std::unique_ptr<TTileChain> FChain;
    platform::ui::MessageWindow* FWindow = nullptr;
    QTimer FProgressTimer;
    std::optional<std::intptr_t> FPendingProgress;
    int FOnlinePicture = 0;
    bool FAccessibleChecked = false;  // the selection assistive tools were told

    QWidget* Frame = nullptr;  // the tile's inner panel
    QLabel* PosNo = nullptr;
    QLabel* imgCheckbox = nullptr;
    QLabel* SerNum = nullptr;
    QLabel* lblActive = nullptr;
    QWidget* fullPart = nullptr;
    QLabel* MissionTitle = nullptr;
    QLabel* MissionOperator = nullptr;
    QWidget* SensorIconsFrame = nullptr;
    QLabel* cxImage1 = nullptr;
    QLabel* imgSenT = nullptr;
    QLabel* imgSenRH = nullptr;
    QLabel* imgSenP = nullptr;
    QLabel* imgSenL = nullptr;
    QLabel* imgLock = nullptr;
    QLabel* imgBatteryRight = nullptr;
    QLabel* imgStatus = nullptr;
    QToolButton* btnOnlineView = nullptr;
    QWidget* ProgressFrame = nullptr;
    QLabel* ProgressText = nullptr;  // the task's text, above the bar
    QProgressBar* ProgressBar = nullptr;
    QToolButton* imgTerminate = nullptr;
    QMenu* PinMenu = nullptr;
    QAction* itmPinMenuUnlock = nullptr;
    QAction* itmPinMenuSetPINUser = nullptr;
    QAction* itmPinMenuRemove = nullptr;
};

}  // namespace jov::devicetool
