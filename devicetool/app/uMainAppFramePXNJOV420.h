// TMainAppFramePXNJOV420: the device tool's whole working surface. Three
// boxes of logger tiles (connected, processing, started), the action
// buttons, four views in the centre (idle, device information, mission
// set-up, files written in this run), the status line, the port-scan timer
// and the battery timer.
//
// The rules live in the Qt-free back end: the tile chains (TTileChain), the
// port scan (TPortScan), the set-up values (TMissionSetup). The frame wires
// widgets to them and is the TMainFrameLink the tiles report to.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devicelink/ubJovPortList.h"
#include "devicetool/uControllerPXNJOV420.h"
#include "devicetool/uPortScan.h"
#include "devicetool/uTileChain.h"
#include "devicetool/ubController.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/ui/MessageWindow.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QTreeView;
class QVBoxLayout;
class QGridLayout;

namespace jov::devicetool {

class TfrmDevice;
class TMissionSetupPage;
class TRecordListModel;

// What the frame, its tiles and its scans work with. The program's main
// gives the real ones; tests give a fake clock, scripted dialogs and a scan
// over the simulated logger.
struct TFrameServices {
    // Message boxes, the PIN question, the data file dialog; nullptr: every
    // question counts as cancelled.
    platform::DialogService* dialogs = nullptr;
    platform::Clock* clock = &platform::SystemClock::instance();
    // Opens the tiles' serial ports; empty: the real ports.
    devicelink::TTransferCom::PortOpener opener;
    // The port scan; nullptr: the process's scan.
    devicelink::TJovPortSearch* portSearch = nullptr;
    // Starts the viewer (true) or the report program (false); empty:
    // LaunchViewer from the program's folder.
    std::function<void(const std::string& fileName, bool viewer)> launchViewer;
};

// The centre views.
enum class TGUICurView : std::uint8_t { tgcvMAIN = 0, tgcvSETUP = 1, tgcvDEVINFO = 2, tgcvSHOCKV = 3 };

class TMainAppFramePXNJOV420 final : public QWidget, public TBaseFrame, public TMainFrameLink {
    Q_OBJECT
public:
    static constexpr int kTimer1Ms = 1000;
    static constexpr int kBatTimerMs = 300000;

    explicit TMainAppFramePXNJOV420(TFrameServices services, QWidget* parent = nullptr);
    // Saves the set-up page (unless the close did), then frees the tiles
    // with their controllers.
    ~TMainAppFramePXNJOV420() override;

    // The main window closes: the set-up page is saved now, while the user
    // can still be told what could not be stored.
    void FormClose();

    void GUIUpdateVIew(TGUICurView view);
    TGUICurView currentView() const { return FView; }
    void UpdateBtnAllChecked(bool allChecked);
    // A new logger: its device, controller and (hidden) tile, then its
    // connect chain.
    void AddDevice(const std::string& port, std::uint32_t serial);
    TfrmDevice* tile(int index) const;
    int tileCount() const;
    const std::vector<std::string>& fileList() const { return FFileList; }
    const std::string& openFileName() const { return FOpenFileName; }

    // The tile asks: into the widget of its box (at the bottom).
    void placeTile(TfrmDevice& tile, TDeviceBox box);
    // After a click on a tile: the select-all button follows the selection.
    void updateSelectAllButton();
    // The online button of a tile: its values in the device information view.
    void ShowDeviceInfo(TfrmDevice& tile);

    // --- TMainFrameLink
    void SetStatus(TStatusPicture picture, const std::string& text) override;
    std::string StatusText() const override;
    void ProcessingListGUIChanged() override;
    void UpdateDevicesNumbering() override;
    void UpdateMainCommandButtons() override;
    void AddFileRow(const TRecordFileEntry& file, const std::string& serNum) override;
    void ShowMessage(const std::string& text) override;
    bool ShowsDevice(const std::string& serNum) const override;
    void SetOnlineActive(const std::string& text, TStateColour colour) override;
    void ShowEnvironment(const std::vector<TEnvironmentRow>& rows) override;
    void SendLoadingPanelBack() override;
    const TMissionSetup& MissionSetup() const override;
    void FatalError(const std::string& text) override;

public slots:
    void Timer1Timer();
    void BatTimerTimer();
    // A serial port arrived or left (forwarded by the main window).
    void WMDeviceChange();
    void btnReadOutAndStartMissionClick();
    void btnReadRecordClick();
    void btnStartMissionClick();
    void btnStopClick();
    void btnConfClick();
    void btnSVClick();
    void btnSelectAllClick();
    void closeToMainView();
    void btnSetUpOkClick();
    void btnSetUpCancelClick();
    void btnOpenSelectedFileClick();
    void btnOpenFileRGClick();

private:
    QWidget* makeDeviceColumn(const QString& title, const char* boxName, QScrollArea*& box, QVBoxLayout*& tiles,
                              bool selectAll);
    QWidget* makeCentre();
    QWidget* makeActions();
    QWidget* makeIdleView();
    QWidget* makeDeviceInfoView();
    QWidget* makeFilesView();
    QWidget* makeStatusLine();
    QGroupBox* makeInfoGroup(const QString& title, const std::vector<std::pair<const char*, QLabel**>>& rows);
    void loadSetup();
    // What to tell the user about the save ("" when everything was stored,
    // or there is no settings folder to store in).
    std::string saveSetup(TSetupSaveMoment moment);
    // A start with "Use Master PIN" and a stored PIN that could not be read
    // is refused with a message: true then.
    bool refuseMasterPinStart();
    void WMPortSearchDone();
    void applyScanStep(const TScanStep& step);
    void applyReconcile(const TScanReconcile& reconcile);
    void removeTile(int index);
    // Removes the environment rows of the device information view.
    void clearEnvironment();
    void backToMainView(const TTileChain& chain);
    bool anyBusy() const;
    void launch(const std::string& fileName, bool viewer);
    void selectFile(const QModelIndex& index);
    template <typename Action>
    void forEachSelected(Action action);
    QVBoxLayout* boxLayout(TDeviceBox box) const;
    void numberBox(QVBoxLayout& box);
    void refreshTiles();
    platform::MessageAnswer ask(const platform::MessageQuery& query);

    TFrameServices FServices;
    devicelink::TJovPortSearch& FSearch;
    platform::ui::MessageWindow* FWindow = nullptr;
    std::unique_ptr<TPortScan> FScan;
    TGUICurView FView = TGUICurView::tgcvMAIN;
    bool FOptions = false;
    bool FFilesView = false;
    bool FIsModal = false;
    std::vector<std::string> FFileList;
    std::string FOpenFileName;
    std::vector<TfrmDevice*> FTiles;  // at the indexes of DeviceList and ControllerList
    // The set-up values as the file holds them (last load or save): a save
    // writes only what differs.
    TMissionSetup FStoredSetup;
    bool FSetupSavedAtClose = false;

    QTimer* Timer1 = nullptr;
    QTimer* BatTimer = nullptr;
    QWidget* pnlUnLockedDevices = nullptr;
    QWidget* pnlLockedDevices = nullptr;
    QScrollArea* sbUnLockedDevices = nullptr;
    QScrollArea* sbLockedDevices = nullptr;
    QScrollArea* sbProcessingDevices = nullptr;
    QVBoxLayout* FUnlockedTiles = nullptr;
    QVBoxLayout* FLockedTiles = nullptr;
    QVBoxLayout* FProcessingTiles = nullptr;
    QGroupBox* pnlProcessingDevices = nullptr;
    QPushButton* btnSelectAll = nullptr;
    QWidget* pnlMainActions = nullptr;
    QToolButton* btnReadStart = nullptr;
    QToolButton* btnRead = nullptr;
    QToolButton* btnStart = nullptr;
    QToolButton* btnStop = nullptr;
    QToolButton* btnConf = nullptr;
    QToolButton* btnSV = nullptr;
    QStackedWidget* FViews = nullptr;
    QWidget* imgMainViewHeading = nullptr;
    QWidget* pnlMainViewClientArea = nullptr;
    TMissionSetupPage* pnlMainConfigArea = nullptr;
    QWidget* pnlMainFiles = nullptr;
    QTreeView* vstRecordList = nullptr;
    TRecordListModel* FRecords = nullptr;
    QLabel* lblStatus = nullptr;
    std::string FStatusText;  // what lblStatus shows, as given to SetStatus
    QLabel* imgStatusLoading = nullptr;
    QLabel* imgStatusWarning = nullptr;
    // The device information view.
    QLabel* SerNumOnline = nullptr;
    QLabel* lblOnlineActive = nullptr;
    QLabel* lblDeviceCfgTime = nullptr;
    QLabel* lblDeviceOperator = nullptr;
    QLabel* lblDeviceMission = nullptr;
    QLabel* lblDeviceRTCTime = nullptr;
    QLabel* lblDeviceTimeDeviation = nullptr;
    QLabel* lblDevicePowerUp = nullptr;
    QLabel* lblDeviceRecord = nullptr;
    QLabel* lblDeviceShockMode = nullptr;
    QLabel* lblDeviceShockThreshold = nullptr;
    QLabel* lblDeviceAlarm = nullptr;
    QLabel* lblDeviceFormat = nullptr;
    QLabel* lblDeviceErrors = nullptr;
    QLabel* lblDevicePINAccess = nullptr;
    QLabel* lblDeviceType = nullptr;
    QLabel* lblDeviceVersion = nullptr;
    QLabel* lblDeviceStart = nullptr;
    QLabel* lblDeviceRate = nullptr;
    QGroupBox* grbEnvData = nullptr;
    QLabel* pnlEnvDataLoading = nullptr;
    QGridLayout* FEnvRows = nullptr;
};

}  // namespace jov::devicetool
