/*
 * Lays out the tool's working area: newly connected loggers on the left, actions and views in the
 * middle, loggers ready to leave on the right. A timer or a port change starts a port scan, whose
 * result arrives as a window message and adds tiles, removes them or gives them a new port.
 * FTiles, DeviceList and ControllerList are kept parallel, so one index means the same logger in
 * the three of them. The action buttons run over the selected tiles and call their chains.
 * GUIUpdateVIew switches the middle view and locks the tiles while the set-up page is open.
 */
#include "devicetool/app/uMainAppFramePXNJOV420.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <typeinfo>

#include "common/ucVirtualTree.h"
#include "devicelink/ubTransfer.h"
#include "devicetool/app/fmeDevice.h"
#include "devicetool/app/uMissionSetupPage.h"
#include "devicetool/app/uRecordList.h"
#include "devicetool/app/uWidgets.h"
#include "devicetool/uDevices.h"
#include "devicetool/uViewerLaunch.h"
#include "platform/secretbox.h"
#include "platform/ui/Skins.h"
#include "platform/ui/TreeViewColumns.h"

namespace jov::devicetool {

namespace {

// Two side columns and the centre need 350 + 680 + 350 = 1380 pixels, which leaves 220 of the
// window's minimum width of 1600 for margins and spacing. Widening a column uses up that reserve.
constexpr int kSideWidth = 350;
constexpr int kCentreMinWidth = 680;
constexpr int kScrollStep = 100;
constexpr const char* kCaption = "JOV420 Dashboard";

QToolButton* ActionButton(const QString& text, const char* name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setMinimumSize(120, 56);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

QLabel* Title(const QString& text, QWidget* parent) {
    QLabel* label = PlainLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + 4);
    label->setFont(font);
    return label;
}

// The picture starts hidden; SetStatus decides which of the two status pictures is seen.
QLabel* StatusPicture(QStyle::StandardPixmap pixmap, const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setPixmap(parent->style()->standardIcon(pixmap).pixmap(20, 20));
    label->hide();
    return label;
}

// Where view 1 shows a channel: column and caption.
struct EnvPlace {
    const char* channel;
    int column;
    const char* caption;
};
// The order of this table is the order on screen: ShowEnvironment walks it from top to bottom and
// fills each column downwards. A channel that is not listed here is not shown.
constexpr EnvPlace kEnvPlaces[] = {
    {"Pos x", 0, "Position X:"},  {"Pos y", 0, "Position Y:"},   {"Pos z", 0, "Position Z:"},
    {"BAT", 0, "Battery:"},       {"T", 1, "Temperature:"},     {"T(RH)", 1, "Temp. (RH):"},
    {"RH", 1, "Humidity:"},       {"p", 1, "Air pressure:"},    {"L", 1, "Light:"},
};

}  // namespace

// FSearch is built from FServices, because the parameter has been moved from by then. Members are
// initialised in the order of their declaration, so FServices has to stay declared before FSearch.
TMainAppFramePXNJOV420::TMainAppFramePXNJOV420(TFrameServices services, QWidget* parent)
    : QWidget(parent),
      FServices(std::move(services)),
      FSearch(FServices.portSearch != nullptr ? *FServices.portSearch : devicelink::JovPortSearch()),
      FWindow(new platform::ui::MessageWindow(this)) {
    setObjectName(QStringLiteral("MainAppFramePXNJOV420"));
    // The frame's skin controller: the whole program takes this skin (the
    // tiles' progress bars keep their own, set on each bar).
    platform::ui::ApplySkin(QString::fromLatin1(platform::ui::kSkinOffice2013White));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    FScan = std::make_unique<TPortScan>(FSearch, FWindow->handle());
    // The scan gets this window's handle, and its end comes back as WM_PORTSEARCH, handled in the
    // event loop like other GUI events. Other messages to the window are ignored.
    connect(FWindow, &platform::ui::MessageWindow::received, this, [this](const platform::Message& message) {
        if (message.msg == devicelink::WM_PORTSEARCH) WMPortSearchDone();
    });

    auto* columns = new QHBoxLayout;
    columns->addWidget(makeDeviceColumn(QStringLiteral("1. Connect Data Loggers"), "sbUnLockedDevices",
                                        sbUnLockedDevices, FUnlockedTiles, true));
    columns->addWidget(makeCentre(), 1);
    columns->addWidget(makeDeviceColumn(QStringLiteral("3. Take off for mission"), "sbLockedDevices", sbLockedDevices,
                                        FLockedTiles, false));
    // The panel is not returned separately: makeDeviceColumn makes it the parent of the scroll
    // area, and it is fetched back that way. Another widget put between the two would make
    // GUIUpdateVIew set its cursor on the wrong one.
    pnlUnLockedDevices = sbUnLockedDevices->parentWidget();
    pnlLockedDevices = sbLockedDevices->parentWidget();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addWidget(makeStatusLine());

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kTimer1Ms);
    connect(Timer1, &QTimer::timeout, this, &TMainAppFramePXNJOV420::Timer1Timer);
    BatTimer = new QTimer(this);
    BatTimer->setObjectName(QStringLiteral("BatTimer"));
    BatTimer->setInterval(kBatTimerMs);
    connect(BatTimer, &QTimer::timeout, this, &TMainAppFramePXNJOV420::BatTimerTimer);

    // From here on the calls touch widgets of the columns, the centre and the status line, so they
    // must follow the building steps above. loadSetup needs the set-up page, and GUIUpdateVIew
    // needs the views and both boxes.
    UpdateBtnAllChecked(true);
    loadSetup();
    GUIUpdateVIew(TGUICurView::tgcvMAIN);
    UpdateMainCommandButtons();
    ProcessingListGUIChanged();
    Timer1->start();
    BatTimer->start();
}

// The set-up is saved here only if FormClose has not done it, and the resulting message is dropped
// because no window is left to show it well. Tiles go from the last to the first, so the indexes
// still to come stay valid. removeTile works on DeviceList and ControllerList, so both must still
// exist when the frame is destroyed.
TMainAppFramePXNJOV420::~TMainAppFramePXNJOV420() {
    Timer1->stop();
    BatTimer->stop();
    if (!FSetupSavedAtClose) saveSetup(TSetupSaveMoment::Close);
    for (int i = tileCount() - 1; i >= 0; --i) removeTile(i);
}

// ------------------------------------------------------------------ building

QWidget* TMainAppFramePXNJOV420::makeDeviceColumn(const QString& title, const char* boxName, QScrollArea*& box,
                                                  QVBoxLayout*& tiles, bool selectAll) {
    // Serves both side columns: box and tiles are outputs that set the caller's members. selectAll
    // marks the left column, which gets the names with "UnLock" and its buttons below the box; the
    // right one has its buttons above it.
    auto* panel = new QWidget(this);
    panel->setObjectName(selectAll ? QStringLiteral("pnlUnLockedDevices") : QStringLiteral("pnlLockedDevices"));
    panel->setFixedWidth(kSideWidth);
    box = new QScrollArea(panel);
    box->setObjectName(QString::fromLatin1(boxName));
    box->setWidgetResizable(true);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(box);
    tiles = new QVBoxLayout(content);
    tiles->setContentsMargins(4, 4, 4, 4);
    // The stretch keeps the tiles packed at the top. It must stay the last item, since placeTile
    // inserts at count() - 1 to land just above it.
    tiles->addStretch();
    box->setWidget(content);

    const QString prefix = selectAll ? QStringLiteral("btnUnlock") : QStringLiteral("btnLock");
    auto* up = new QPushButton(QStringLiteral("Scroll up"), panel);
    up->setObjectName(prefix + QStringLiteral("ScrollUp"));
    auto* down = new QPushButton(QStringLiteral("Scroll down"), panel);
    down->setObjectName(prefix + QStringLiteral("ScrollDown"));
    // A plain copy of the pointer for the lambdas; box itself is a reference to a member of the
    // frame.
    QScrollArea* area = box;
    // No limit check is needed: a scroll bar clamps the value to its range, so from 40 one click
    // up ends at 0, not at -60.
    connect(up, &QPushButton::clicked, this,
            [area] { area->verticalScrollBar()->setValue(area->verticalScrollBar()->value() - kScrollStep); });
    connect(down, &QPushButton::clicked, this,
            [area] { area->verticalScrollBar()->setValue(area->verticalScrollBar()->value() + kScrollStep); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(up);
    buttons->addWidget(down);

    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Title(title, panel));
    if (!selectAll) layout->addLayout(buttons);
    layout->addWidget(box, 1);
    if (selectAll) {
        // btnSelectAll is made only in the call for the left column. GUIUpdateVIew and
        // UpdateBtnAllChecked use it unchecked, so that call has to come before them.
        btnSelectAll = new QPushButton(panel);
        btnSelectAll->setObjectName(QStringLiteral("btnSelectAll"));
        connect(btnSelectAll, &QPushButton::clicked, this, &TMainAppFramePXNJOV420::btnSelectAllClick);
        buttons->addWidget(btnSelectAll);
        layout->addLayout(buttons);
    }
    return panel;
}

QWidget* TMainAppFramePXNJOV420::makeCentre() {
    auto* centre = new QWidget(this);
    centre->setMinimumWidth(kCentreMinWidth);
    // Pages are chosen by widget pointer and not by number, so their order in the stack carries no
    // meaning. A new page needs a member to point at it and a case in GUIUpdateVIew.
    FViews = new QStackedWidget(centre);
    FViews->addWidget(makeIdleView());
    FViews->addWidget(makeDeviceInfoView());
    pnlMainConfigArea = new TMissionSetupPage(FViews);
    FViews->addWidget(pnlMainConfigArea);
    FViews->addWidget(makeFilesView());
    connect(pnlMainConfigArea, &TMissionSetupPage::okClicked, this, &TMainAppFramePXNJOV420::btnSetUpOkClick);
    connect(pnlMainConfigArea, &TMissionSetupPage::cancelClicked, this,
            &TMainAppFramePXNJOV420::btnSetUpCancelClick);

    pnlProcessingDevices = new QGroupBox(QStringLiteral("Processing"), centre);
    pnlProcessingDevices->setObjectName(QStringLiteral("pnlProcessingDevices"));
    sbProcessingDevices = new QScrollArea(pnlProcessingDevices);
    sbProcessingDevices->setObjectName(QStringLiteral("sbProcessingDevices"));
    sbProcessingDevices->setWidgetResizable(true);
    auto* content = new QWidget(sbProcessingDevices);
    FProcessingTiles = new QVBoxLayout(content);
    FProcessingTiles->setContentsMargins(0, 0, 0, 0);
    FProcessingTiles->setSpacing(2);
    // As in the side columns, this closing stretch is what placeTile counts on.
    FProcessingTiles->addStretch();
    sbProcessingDevices->setWidget(content);
    auto* processing = new QVBoxLayout(pnlProcessingDevices);
    processing->setContentsMargins(4, 4, 4, 4);
    processing->addWidget(sbProcessingDevices);

    auto* layout = new QVBoxLayout(centre);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Title(QStringLiteral("2. Start required Dashboard action"), centre));
    layout->addWidget(makeActions());
    layout->addWidget(FViews, 1);
    layout->addWidget(pnlProcessingDevices);
    return centre;
}

QWidget* TMainAppFramePXNJOV420::makeActions() {
    // The four mission buttons act once for each click, while the last two open a view and stay
    // pressed as long as it is shown. That is why the two kinds are connected to different
    // signals.
    pnlMainActions = new QWidget(this);
    pnlMainActions->setObjectName(QStringLiteral("pnlMainActions"));
    btnReadStart = ActionButton(QStringLiteral("Read record and\nstart mission"), "btnReadStart", pnlMainActions);
    btnRead = ActionButton(QStringLiteral("Read record and\nstop mission"), "btnRead", pnlMainActions);
    btnStart = ActionButton(QStringLiteral("Start mission"), "btnStart", pnlMainActions);
    btnStop = ActionButton(QStringLiteral("Stop mission"), "btnStop", pnlMainActions);
    btnConf = ActionButton(QStringLiteral("Set up mission"), "btnConf", pnlMainActions);
    btnSV = ActionButton(QStringLiteral("Joltscope"), "btnSV", pnlMainActions);
    btnConf->setCheckable(true);
    btnSV->setCheckable(true);
    connect(btnReadStart, &QToolButton::clicked, this, &TMainAppFramePXNJOV420::btnReadOutAndStartMissionClick);
    connect(btnRead, &QToolButton::clicked, this, &TMainAppFramePXNJOV420::btnReadRecordClick);
    connect(btnStart, &QToolButton::clicked, this, &TMainAppFramePXNJOV420::btnStartMissionClick);
    connect(btnStop, &QToolButton::clicked, this, &TMainAppFramePXNJOV420::btnStopClick);
    // The two view buttons follow their checked state however it changes (a
    // click, the keyboard, an assistive tool's toggle); the frame's own
    // setChecked calls are silent.
    connect(btnConf, &QToolButton::toggled, this, &TMainAppFramePXNJOV420::btnConfClick);
    connect(btnSV, &QToolButton::toggled, this, &TMainAppFramePXNJOV420::btnSVClick);
    // Blue when it can be used, grey when not, orange under the mouse and
    // while its view is open.
    pnlMainActions->setStyleSheet(QStringLiteral(
        "QToolButton { color: #0033cc; font-weight: bold; }"
        "QToolButton:disabled { color: #a0a0a0; font-weight: normal; }"
        "QToolButton:hover, QToolButton:checked { color: #f29100; }"));
    auto* layout = new QHBoxLayout(pnlMainActions);
    layout->setContentsMargins(0, 4, 0, 4);
    for (QToolButton* button : {btnReadStart, btnRead, btnStart, btnStop, btnConf, btnSV}) layout->addWidget(button);
    return pnlMainActions;
}

QWidget* TMainAppFramePXNJOV420::makeIdleView() {
    imgMainViewHeading = new QWidget(this);
    imgMainViewHeading->setObjectName(QStringLiteral("imgMainViewHeading"));
    QLabel* hint = PlainLabel(QStringLiteral("Connect data loggers, select them on the left\n"
                                             "and choose an action above."),
                              imgMainViewHeading);
    hint->setAlignment(Qt::AlignCenter);
    QPalette grey = hint->palette();
    grey.setColor(QPalette::WindowText, QColor(120, 120, 120));
    hint->setPalette(grey);
    QFont font = hint->font();
    font.setPointSize(font.pointSize() + 4);
    hint->setFont(font);
    auto* layout = new QVBoxLayout(imgMainViewHeading);
    layout->addWidget(hint);
    return imgMainViewHeading;
}

QGroupBox* TMainAppFramePXNJOV420::makeInfoGroup(const QString& title,
                                                 const std::vector<std::pair<const char*, QLabel**>>& rows) {
    // Makes one row for each pair and stores the new, still empty value label through the pointer
    // in the pair, so ShowDeviceInfo can fill it later. The group's parent is
    // pnlMainViewClientArea, which must exist before the first call.
    auto* group = new QGroupBox(title, pnlMainViewClientArea);
    auto* grid = new QGridLayout(group);
    int row = 0;
    for (const auto& [caption, label] : rows) {
        grid->addWidget(PlainLabel(QString::fromLatin1(caption), group), row, 0);
        *label = PlainLabel(QString(), group);
        grid->addWidget(*label, row, 1);
        ++row;
    }
    grid->setColumnStretch(1, 1);
    // After the loop row is the first unused one, 4 for a group of four rows. Giving it the
    // stretch pushes the real rows to the top.
    grid->setRowStretch(row, 1);
    return group;
}

QWidget* TMainAppFramePXNJOV420::makeDeviceInfoView() {
    pnlMainViewClientArea = new QWidget(this);
    pnlMainViewClientArea->setObjectName(QStringLiteral("pnlMainViewClientArea"));
    SerNumOnline = PlainLabel(QString(), pnlMainViewClientArea, "SerNumOnline");
    QFont bold = SerNumOnline->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 4);
    SerNumOnline->setFont(bold);
    lblOnlineActive = PlainLabel(QString(), pnlMainViewClientArea, "lblOnlineActive");
    lblOnlineActive->setFont(bold);
    auto* close = new QPushButton(QStringLiteral("Close"), pnlMainViewClientArea);
    close->setObjectName(QStringLiteral("cxImage4"));
    connect(close, &QPushButton::clicked, this, &TMainAppFramePXNJOV420::closeToMainView);
    auto* heading = new QHBoxLayout;
    heading->addWidget(SerNumOnline);
    heading->addWidget(lblOnlineActive);
    heading->addStretch();
    heading->addWidget(close);

    QGroupBox* mission = makeInfoGroup(QStringLiteral("Mission information"),
                                       {{"Begin time:", &lblDeviceCfgTime},
                                        {"Operator:", &lblDeviceOperator},
                                        {"Title:", &lblDeviceMission},
                                        {"RTC time:", &lblDeviceRTCTime}});
    QGroupBox* shock = makeInfoGroup(QStringLiteral("Shock measurement mode"),
                                     {{"PowerUp:", &lblDevicePowerUp},
                                      {"Record:", &lblDeviceRecord},
                                      {"Shock mode:", &lblDeviceShockMode},
                                      {"Limit:", &lblDeviceShockThreshold},
                                      {"Alarm:", &lblDeviceAlarm},
                                      {"Format:", &lblDeviceFormat},
                                      {"Errors:", &lblDeviceErrors},
                                      {"Write access by PIN:", &lblDevicePINAccess}});
    QGroupBox* device = makeInfoGroup(QStringLiteral("Device information"),
                                      {{"Type:", &lblDeviceType}, {"Version:", &lblDeviceVersion}});
    QGroupBox* start = makeInfoGroup(QStringLiteral("Start options"),
                                     {{"Start:", &lblDeviceStart}, {"Measure rate:", &lblDeviceRate}});
    // The time deviation row is kept but not shown.
    lblDeviceTimeDeviation = PlainLabel(QString(), mission, "lblDeviceTimeDeviation");
    lblDeviceTimeDeviation->hide();

    grbEnvData = new QGroupBox(QStringLiteral("Environmental data"), pnlMainViewClientArea);
    grbEnvData->setObjectName(QStringLiteral("grbEnvData"));
    auto* env = new QVBoxLayout(grbEnvData);
    pnlEnvDataLoading = PlainLabel(QStringLiteral("Obtaining new values from the device..."), grbEnvData,
                                   "pnlEnvDataLoading");
    env->addWidget(pnlEnvDataLoading);
    // Stays empty until ShowEnvironment fills it; the grid is kept and reused, and only its
    // contents change between loggers.
    FEnvRows = new QGridLayout;
    env->addLayout(FEnvRows);
    env->addStretch();

    auto* grid = new QGridLayout;
    grid->addWidget(mission, 0, 0);
    // This group is the longest, with eight rows, so it spans grid rows 0 and 1 beside the mission
    // and device groups.
    grid->addWidget(shock, 0, 1, 2, 1);
    grid->addWidget(device, 1, 0);
    grid->addWidget(grbEnvData, 2, 0);
    grid->addWidget(start, 2, 1);
    auto* layout = new QVBoxLayout(pnlMainViewClientArea);
    layout->addLayout(heading);
    layout->addLayout(grid);
    layout->addStretch();
    return pnlMainViewClientArea;
}

QWidget* TMainAppFramePXNJOV420::makeFilesView() {
    pnlMainFiles = new QWidget(this);
    pnlMainFiles->setObjectName(QStringLiteral("pnlMainFiles"));
    auto* group = new QGroupBox(QStringLiteral("Available files"), pnlMainFiles);
    vstRecordList = new QTreeView(group);
    vstRecordList->setObjectName(QStringLiteral("vstRecordList"));
    FRecords = new TRecordListModel(vstRecordList);
    vstRecordList->setModel(FRecords);
    vstRecordList->setItemDelegate(new TRecordRowDelegate(vstRecordList));
    vstRecordList->setRootIsDecorated(false);
    vstRecordList->setSelectionBehavior(QAbstractItemView::SelectRows);
    vstRecordList->setSelectionMode(QAbstractItemView::SingleSelection);
    vstRecordList->setUniformRowHeights(true);
    vstRecordList->header()->setStretchLastSection(true);
    vstRecordList->header()->resizeSection(TRecordListModel::colPos, 100);
    vstRecordList->header()->resizeSection(TRecordListModel::colStart, 200);
    connect(vstRecordList, &QTreeView::clicked, this, &TMainAppFramePXNJOV420::selectFile);
    connect(vstRecordList, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        // The row is taken over first, because the open call reads FOpenFileName and not the
        // index. Without it the file chosen before could be opened.
        selectFile(index);
        btnOpenFileRGClick();
    });
    auto* openSV = new QPushButton(QStringLiteral("Open in Joltscope"), group);
    openSV->setObjectName(QStringLiteral("btnOpenFileSV"));
    auto* openRG = new QPushButton(QStringLiteral("Open in Report Generator"), group);
    openRG->setObjectName(QStringLiteral("btnOpenFileRG"));
    auto* close = new QPushButton(QStringLiteral("Close"), group);
    close->setObjectName(QStringLiteral("cxImage6"));
    connect(openSV, &QPushButton::clicked, this, &TMainAppFramePXNJOV420::btnOpenSelectedFileClick);
    connect(openRG, &QPushButton::clicked, this, &TMainAppFramePXNJOV420::btnOpenFileRGClick);
    connect(close, &QPushButton::clicked, this, &TMainAppFramePXNJOV420::closeToMainView);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(openSV);
    buttons->addWidget(openRG);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* inner = new QVBoxLayout(group);
    inner->addWidget(vstRecordList, 1);
    inner->addLayout(buttons);
    auto* layout = new QVBoxLayout(pnlMainFiles);
    layout->addWidget(group);
    return pnlMainFiles;
}

QWidget* TMainAppFramePXNJOV420::makeStatusLine() {
    auto* pnlStatus = new QWidget(this);
    pnlStatus->setObjectName(QStringLiteral("pnlStatus"));
    imgStatusLoading = StatusPicture(QStyle::SP_BrowserReload, "imgStatusLoading", pnlStatus);
    imgStatusWarning = StatusPicture(QStyle::SP_MessageBoxWarning, "imgStatusWarning", pnlStatus);
    lblStatus = PlainLabel(QString(), pnlStatus, "lblStatus");
    auto* layout = new QHBoxLayout(pnlStatus);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(imgStatusLoading);
    layout->addWidget(imgStatusWarning);
    layout->addWidget(lblStatus, 1);
    return pnlStatus;
}

// ------------------------------------------------------------------ set-up file

void TMainAppFramePXNJOV420::loadSetup() {
    // Fills the page with defaults first, a start at the coming midnight by the service's clock,
    // and then hands them to the loader. With no file name the defaults stay. FServices.clock is
    // used without a check, so the caller must supply it.
    TMissionSetup setup;
    setup.StartDate = setup.StartTime = TomorrowMidnight(FServices.clock->localNow());
    const std::string fileName = MissionSetupFileName();
    if (!fileName.empty()) LoadMissionSetup(fileName, setup, platform::SecretBox());
    // Kept as the last known state of the file; saveSetup passes it on beside the page's present
    // values.
    FStoredSetup = setup;
    pnlMainConfigArea->setSetup(setup);
}

std::string TMainAppFramePXNJOV420::saveSetup(TSetupSaveMoment moment) {
    // Returns the text the user should see, or an empty string when there is nothing to tell.
    // Having no file name counts as nothing to tell, and nothing is stored then.
    const std::string fileName = MissionSetupFileName();
    if (fileName.empty()) return {};
    const TMissionSetupSave save = SaveMissionSetup(fileName, pnlMainConfigArea->setup(), FStoredSetup,
                                                    platform::SecretBox(), {FServices.clock});
    // The copy moves on only after a successful save. After a failure it still describes what was
    // last loaded or stored, so the next save starts from the right base.
    if (save.saved) FStoredSetup = pnlMainConfigArea->setup();
    return SetupSaveMessage(fileName, save, moment);
}

void TMainAppFramePXNJOV420::FormClose() {
    if (FSetupSavedAtClose) return;
    // Set before saving and before the message box, whose event loop could deliver another close.
    // A second call then returns at once, and the destructor does not save again.
    FSetupSavedAtClose = true;
    const std::string message = saveSetup(TSetupSaveMoment::Close);
    if (!message.empty()) ShowMessage(message);
}

bool TMainAppFramePXNJOV420::refuseMasterPinStart() {
    // Returns true when the start must be dropped, after telling the user why. Both actions that
    // start missions call it before they touch a tile, so a refusal leaves all loggers as they
    // were.
    const auto refusal = MasterPinStartRefusal(MissionSetup());
    if (!refusal) return false;
    ask({kCaption, *refusal, platform::MessageIcon::Warning, platform::MessageButton::Ok, platform::MessageButton::Ok});
    return true;
}

// ------------------------------------------------------------------ views

void TMainAppFramePXNJOV420::GUIUpdateVIew(TGUICurView view) {
    // Other methods do not switch the page themselves but call this one, so FView, the flags, the
    // two view buttons and the locks change together. FIsModal is cleared for each view, and only
    // the set-up case sets it again.
    FIsModal = false;
    FView = view;
    switch (view) {
        case TGUICurView::tgcvMAIN:
            // Both flags are cleared because the view buttons negate them: a flag left true would
            // make the next click close a view that is not open.
            FFilesView = false;
            FOptions = false;
            FViews->setCurrentWidget(imgMainViewHeading);
            for (TfrmDevice* tile : FTiles) {
                tile->chain().isViewed = false;
                tile->setOnlinePicture(0);
            }
            break;
        case TGUICurView::tgcvSETUP:
            // Taken each time the page opens, so that Cancel can return to the values from before
            // this visit.
            pnlMainConfigArea->takeSnapshot();
            FViews->setCurrentWidget(pnlMainConfigArea);
            FIsModal = true;
            break;
        case TGUICurView::tgcvDEVINFO:
            FFilesView = false;
            FOptions = false;
            // This clears the mark on the tile being opened as well. ShowDeviceInfo therefore sets
            // isViewed again after the call, not before it.
            for (TfrmDevice* tile : FTiles) tile->chain().isViewed = false;
            // The loading panel comes to the front: no values of the logger
            // shown before stay under this one's heading.
            clearEnvironment();
            pnlEnvDataLoading->show();
            FViews->setCurrentWidget(pnlMainViewClientArea);
            break;
        case TGUICurView::tgcvSHOCKV:
            // The same case opens and closes the file list: btnSVClick has already flipped
            // FFilesView, and when it is false the idle page is shown.
            FViews->setCurrentWidget(FFilesView ? pnlMainFiles : imgMainViewHeading);
            break;
    }
    {
        // Unblocked, setChecked would emit toggled and come back in here. On leaving the set-up
        // page, for example, unchecking btnConf would run btnConfClick, which turns FOptions from
        // false to true and opens the page again.
        const QSignalBlocker confSilent(btnConf);
        const QSignalBlocker svSilent(btnSV);
        btnConf->setChecked(FOptions && view == TGUICurView::tgcvSETUP);
        btnSV->setChecked(FFilesView && view == TGUICurView::tgcvSHOCKV);
    }
    // The set-up page locks the boxes: no tile is selected or deselected
    // while it is open, by a click or by "Select all".
    sbLockedDevices->setEnabled(!FIsModal);
    sbUnLockedDevices->setEnabled(!FIsModal);
    btnSelectAll->setEnabled(!FIsModal);
    // With the action bar hidden, no mission can be started by its buttons while the set-up is
    // half edited, and the page is left through OK or Cancel.
    pnlMainActions->setVisible(!FIsModal);
    const Qt::CursorShape cursor = FIsModal ? Qt::ForbiddenCursor : Qt::ArrowCursor;
    pnlLockedDevices->setCursor(cursor);
    pnlUnLockedDevices->setCursor(cursor);
}

void TMainAppFramePXNJOV420::closeToMainView() { GUIUpdateVIew(TGUICurView::tgcvMAIN); }

void TMainAppFramePXNJOV420::btnSetUpOkClick() {
    // The text is fetched before the view changes but shown after it, so the message box appears
    // over the main view. A failed save does not keep the page open, and the page keeps the
    // entered values.
    const std::string message = saveSetup(TSetupSaveMoment::Ok);
    closeToMainView();
    if (!message.empty()) ShowMessage(message);
}

void TMainAppFramePXNJOV420::btnSetUpCancelClick() {
    // The page is also the live set-up that MissionSetup returns. Without this step, cancelled
    // entries would still count at the next start and would be stored at closing.
    pnlMainConfigArea->restoreSnapshot();
    GUIUpdateVIew(TGUICurView::tgcvMAIN);
}

void TMainAppFramePXNJOV420::btnConfClick() {
    // The action bar is hidden while the page is open and the ways out clear FOptions, so this
    // normally turns false into true. FFilesView is dropped, which releases the Joltscope button.
    FOptions = !FOptions;
    FFilesView = false;
    GUIUpdateVIew(TGUICurView::tgcvSETUP);
}

void TMainAppFramePXNJOV420::btnSVClick() {
    // A first click gives true and shows the file list, a second gives false and shows the idle
    // page.
    FFilesView = !FFilesView;
    FOptions = false;
    GUIUpdateVIew(TGUICurView::tgcvSHOCKV);
}

void TMainAppFramePXNJOV420::backToMainView(const TTileChain& chain) {
    // Other views stay as they are, so an action on one logger does not close the page of another
    // one, the set-up page or the file list.
    if (ShowsDevice(chain.SerNum)) GUIUpdateVIew(TGUICurView::tgcvMAIN);
}

// Fills the labels from the values the chain already holds, switches the view and then asks the
// logger for fresh environment values. The loading text stands in their place until
// ShowEnvironment or SendLoadingPanelBack hides it.
void TMainAppFramePXNJOV420::ShowDeviceInfo(TfrmDevice& tile) {
    TTileChain& chain = tile.chain();
    const TDeviceInfo& info = chain.DeviceInfo;
    tile.setOnlinePicture(2);
    lblDeviceType->setText(Q(info.DType));
    SerNumOnline->setText(QStringLiteral("SN: ") + Q(info.SN));
    lblOnlineActive->setText(tile.activeText());
    SetTextColor(*lblOnlineActive, tile.activeColour());
    lblDeviceVersion->setText(Q(info.Version));
    lblDeviceCfgTime->setText(Q(info.ConfTime));
    lblDeviceTimeDeviation->setText(Q(info.TimeDeviation));
    lblDeviceMission->setText(Q(info.Mission));
    lblDeviceOperator->setText(Q(info.MOperator));
    lblDeviceRTCTime->setText(Q(info.RTCTime));
    lblDevicePowerUp->setText(Q(info.PowerUp));
    lblDeviceAlarm->setText(Q(info.Alarm));
    lblDeviceRecord->setText(Q(info.DRecord));
    lblDevicePINAccess->setText(Q(info.WAPin));
    lblDeviceFormat->setText(Q(info.Format));
    lblDeviceErrors->setText(Q(info.Errors));
    lblDeviceShockMode->setText(Q(info.SMode));
    lblDeviceShockThreshold->setText(Q(info.Thershold) + QStringLiteral(" g"));
    lblDeviceRate->setText(Q(info.Rate));
    lblDeviceStart->setText(Q(info.Start));
    grbEnvData->setMinimumHeight(chain.look.sensorRH ? 172 : 145);
    GUIUpdateVIew(TGUICurView::tgcvDEVINFO);
    // Must follow GUIUpdateVIew, which has just cleared this mark on all tiles, and precede the
    // read, so that the chain is already marked as the viewed one when values come in.
    chain.isViewed = true;
    // GUIUpdateVIew resets the pictures only for the main view. Going straight from one logger to
    // another, the earlier tile would otherwise keep picture 2.
    for (TfrmDevice* other : FTiles) {
        if (other != &tile) other->setOnlinePicture(0);
    }
    chain.ReadEnvironment();
}

// ------------------------------------------------------------------ TMainFrameLink

void TMainAppFramePXNJOV420::SetStatus(TStatusPicture picture, const std::string& text) {
    // Both pictures are set from one value, so at most one is visible, and a value other than Busy
    // or Warning hides both.
    imgStatusLoading->setVisible(picture == TStatusPicture::Busy);
    imgStatusWarning->setVisible(picture == TStatusPicture::Warning);
    lblStatus->setText(Q(text));
    FStatusText = text;
}

// The text as given, not read back from the label: QString would change
// bytes that are not UTF-8 (a file path), and a comparison would miss.
std::string TMainAppFramePXNJOV420::StatusText() const { return FStatusText; }

void TMainAppFramePXNJOV420::ProcessingListGUIChanged() {
    const auto busy = std::count_if(DeviceList->begin(), DeviceList->end(),
                                    [](const auto& device) { return device->isProcessing; });
    // 50 pixels for each busy device plus 35, but not below 85: none or one busy gives 85, two
    // give 135, three give 185. There is no upper limit here.
    pnlProcessingDevices->setFixedHeight(busy > 0 ? static_cast<int>(busy) * 50 + 35 : 85);
}

// Gives null for None, which placeTile takes as "leave the tile where it is".
QVBoxLayout* TMainAppFramePXNJOV420::boxLayout(TDeviceBox box) const {
    switch (box) {
        case TDeviceBox::sbUnLockedDevices:
            return FUnlockedTiles;
        case TDeviceBox::sbProcessingDevices:
            return FProcessingTiles;
        case TDeviceBox::sbLockedDevices:
            return FLockedTiles;
        case TDeviceBox::None:
            break;
    }
    return nullptr;
}

void TMainAppFramePXNJOV420::placeTile(TfrmDevice& tile, TDeviceBox box) {
    QVBoxLayout* target = boxLayout(box);
    // A tile already in the wanted box is left alone, so asking again does not move it to the
    // bottom.
    if (target == nullptr || tile.parentWidget() == target->parentWidget()) return;
    // The old layout is told first, so that it no longer holds an item for a tile that is about to
    // change its parent.
    if (QWidget* old = tile.parentWidget(); old != nullptr && old->layout() != nullptr) old->layout()->removeWidget(&tile);
    // New tiles go to the bottom, above the stretch.
    target->insertWidget(target->count() - 1, &tile);
}

void TMainAppFramePXNJOV420::numberBox(QVBoxLayout& box) {
    int number = 1;
    for (int i = 0; i < box.count(); ++i) {
        // The closing stretch has no widget, so the cast gives null and it takes no number.
        // Numbers run from 1 in the order on screen.
        if (auto* tile = qobject_cast<TfrmDevice*>(box.itemAt(i)->widget())) tile->setPosition(number++);
    }
}

// The processing box is left out, so a tile in it gets no new number from here.
void TMainAppFramePXNJOV420::UpdateDevicesNumbering() {
    numberBox(*FUnlockedTiles);
    numberBox(*FLockedTiles);
}

void TMainAppFramePXNJOV420::UpdateMainCommandButtons() {
    // A tile that changed box lost its selection: the select-all button follows.
    updateSelectAllButton();
    // The states are worked out anew from the whole device list, so this can be called after any
    // change of selection or box without knowing what changed.
    const TCommandButtons buttons = MainCommandButtons(*DeviceList);
    btnReadStart->setEnabled(buttons.readStart);
    btnRead->setEnabled(buttons.read);
    btnStart->setEnabled(buttons.start);
    btnStop->setEnabled(buttons.stop);
}

void TMainAppFramePXNJOV420::AddFileRow(const TRecordFileEntry& file, const std::string& serNum) {
    // Used here only to tell whether a file has been listed yet; the open buttons test it before
    // they trust FOpenFileName.
    FFileList.push_back(file.FileName);
    FRecords->addNode({0, serNum, file.StartTime, file.FileName}, true);
    // The newest file becomes the chosen one without a click. This relies on the model having put
    // the new node in row 0, which is the row made current next.
    FOpenFileName = file.FileName;
    vstRecordList->setCurrentIndex(FRecords->index(0, 0));
    platform::ui::QTreeViewColumns columns(*vstRecordList);
    common::AutoFitColumns(columns);
}

platform::MessageAnswer TMainAppFramePXNJOV420::ask(const platform::MessageQuery& query) {
    // Without a dialog service there is no answer at all. Callers must treat that as "not agreed",
    // as btnStartMissionClick does by comparing with Yes.
    if (FServices.dialogs == nullptr) return std::nullopt;
    // Asked on the GUI thread: the service answers before it returns.
    return FServices.dialogs->messageBox(query).get();
}

void TMainAppFramePXNJOV420::ShowMessage(const std::string& text) {
    ask({kCaption, text, platform::MessageIcon::Information, platform::MessageButton::Ok,
         platform::MessageButton::Ok});
}

bool TMainAppFramePXNJOV420::ShowsDevice(const std::string& serNum) const {
    // The comparison takes the whole heading, including the "SN: " that ShowDeviceInfo writes
    // before the number. Changing the heading's form changes what serNum has to look like.
    return FView == TGUICurView::tgcvDEVINFO && SerNumOnline->text() == Q(serNum);
}

void TMainAppFramePXNJOV420::SetOnlineActive(const std::string& text, TStateColour colour) {
    lblOnlineActive->setText(Q(text));
    SetTextColor(*lblOnlineActive, colour);
}

void TMainAppFramePXNJOV420::clearEnvironment() {
    // takeAt hands over the layout item, and deleting that does not delete the label it holds, so
    // both are deleted. It returns null once the grid is empty, which ends the loop.
    while (QLayoutItem* item = FEnvRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

void TMainAppFramePXNJOV420::ShowEnvironment(const std::vector<TEnvironmentRow>& rows) {
    clearEnvironment();
    int next[2] = {0, 0};
    for (const EnvPlace& place : kEnvPlaces) {
        // If a channel occurs twice in rows, the first one is shown.
        const auto row = std::find_if(rows.begin(), rows.end(),
                                      [&](const TEnvironmentRow& r) { return r.channel == place.channel; });
        if (row == rows.end()) continue;
        const int line = next[place.column]++;
        QLabel* caption = PlainLabel(QString::fromLatin1(place.caption), grbEnvData);
        QLabel* value = PlainLabel(Q(row->value), grbEnvData);
        // Each table column takes two grid columns, caption and value: column 0 uses 0 and 1,
        // column 1 uses 2 and 3.
        FEnvRows->addWidget(caption, line, place.column * 2);
        FEnvRows->addWidget(value, line, place.column * 2 + 1);
        // In Qt a child made after its parent became visible starts out hidden.
        caption->show();
        value->show();
    }
    SendLoadingPanelBack();
}

void TMainAppFramePXNJOV420::SendLoadingPanelBack() { pnlEnvDataLoading->hide(); }

// This is the page's own state and not FStoredSetup, so values accepted with OK count even when
// they could not be written to the file.
const TMissionSetup& TMainAppFramePXNJOV420::MissionSetup() const { return pnlMainConfigArea->setup(); }

void TMainAppFramePXNJOV420::FatalError(const std::string& text) {
    ask({kCaption, text, platform::MessageIcon::Error, platform::MessageButton::Ok, platform::MessageButton::Ok});
    // Only asks the event loop to end, so the caller goes on running after this. main then returns
    // 1 as the program's exit code. It is reached even when there is no service to show the
    // message.
    QCoreApplication::exit(1);
}

// ------------------------------------------------------------------ scan

bool TMainAppFramePXNJOV420::anyBusy() const {
    // The scan gets this answer with each timer tick and port change, so that it can hold back
    // while a logger is being worked on.
    return std::any_of(DeviceList->begin(), DeviceList->end(), [](const auto& device) { return device->isProcessing; });
}

void TMainAppFramePXNJOV420::applyScanStep(const TScanStep& step) {
    // start() on a running timer begins its interval again. A step without either flag changes
    // nothing, and the earlier status text stays.
    if (step.timerOn) Timer1->start();
    if (step.showStatus) SetStatus(step.picture, step.status);
}

void TMainAppFramePXNJOV420::Timer1Timer() {
    // The timer would repeat by itself; stopped here, it runs again only when a scan step asks for
    // it. So no tick falls into a search that is still going on.
    Timer1->stop();
    applyScanStep(FScan->Timer1Timer(anyBusy()));
}

void TMainAppFramePXNJOV420::WMDeviceChange() { applyScanStep(FScan->WMDeviceChange(anyBusy())); }

void TMainAppFramePXNJOV420::WMPortSearchDone() {
    try {
        std::vector<TScanTile> tiles;
        // The scan sees plain copies in the order of FTiles, and the indexes in its answer refer
        // to that order. A tile counts as busy also while its controller holds a transfer, even if
        // the device is not marked as processing.
        for (const TfrmDevice* tile : FTiles) {
            const TTileChain& chain = tile->chain();
            tiles.push_back({chain.serial, chain.ComPort, chain.isProcessing() || chain.controller().transfer() != nullptr});
        }
        TScanStep step;
        const auto reconcile = FScan->WMPortSearchDone(tiles, step);
        applyScanStep(step);
        // No reconcile means the tiles stay as they are, which is not the same as a result without
        // loggers.
        if (reconcile) applyReconcile(*reconcile);
    } catch (const std::exception& error) {
        // Exceptions must not pass through Qt's event loop, so they end here. Since the tiles are
        // changed inside the try block, a failure while adding a logger arrives here as well and
        // ends the program.
        FatalError(std::string(typeid(error).name()) + " error raised, with message : " + error.what() + " JOVDevCon");
    }
}

void TMainAppFramePXNJOV420::applyReconcile(const TScanReconcile& reconcile) {
    // The order matters: new tiles are appended, so the indexes for the port changes and removals
    // still hold; removing first would shift them.
    for (const TFoundLogger& logger : reconcile.add) AddDevice(logger.port, logger.serial);
    for (const auto& [index, port] : reconcile.newPort) FTiles[static_cast<std::size_t>(index)]->chain().ComPort = port;
    // Each removal shifts the tiles behind it: once 1 is gone, the tile that was at 3 stands at 2.
    // The indexes therefore have to come highest first.
    for (const int index : reconcile.remove) removeTile(index);
    if (!FTiles.empty()) UpdateDevicesNumbering();
}

void TMainAppFramePXNJOV420::AddDevice(const std::string& port, std::uint32_t serial) {
    // The device, its controller and its tile are each appended to their own list in this method,
    // which is what keeps the three lists parallel. Leaving early between these steps would break
    // the shared index.
    TDevice* device = DeviceList->Add(std::make_unique<TDevice>());
    TControllerServices services;
    services.dialogs = FServices.dialogs;
    services.clock = FServices.clock;
    services.opener = FServices.opener;
    auto controller = TController::Create<TControllerJOV420>(services);
    // Taken before the move below: the unique_ptr changes hands but the controller stays at the
    // same address, so the reference remains valid for the tile.
    TControllerJOV420& tileController = *controller;
    ControllerList->Add(std::move(controller));
    auto* tile = new TfrmDevice(*this, tileController, serial, port, this);
    FTiles.push_back(tile);
    // Device and chain point at each other before the device is given a box, so that either side
    // can be reached from the other from then on.
    device->DeviceFrame = &tile->chain();
    tile->chain().Device = device;
    device->ChangeParent(TDeviceBox::sbUnLockedDevices);
    ProcessingListGUIChanged();
    // Comes last, when the tile is in its lists and in its box, because the connection may report
    // back to the frame.
    tile->chain().Connect();
}

void TMainAppFramePXNJOV420::removeTile(int index) {
    // The index must be valid, as it is not checked. The three lists lose the same entry here,
    // which keeps them parallel.
    TfrmDevice* tile = FTiles[static_cast<std::size_t>(index)];
    // Done while the chain still exists: it reads the serial number and may switch the view, which
    // walks over FTiles.
    backToMainView(tile->chain());
    FTiles.erase(FTiles.begin() + index);
    // The pointer to the chain is cleared before the tile that holds it is deleted. The controller
    // goes after the tile, which was built with a reference to it.
    DeviceList->GetItem(index)->DeviceFrame = nullptr;
    delete tile;
    ControllerList->Delete(index);
    DeviceList->Delete(index);
}

TfrmDevice* TMainAppFramePXNJOV420::tile(int index) const {
    return index >= 0 && index < tileCount() ? FTiles[static_cast<std::size_t>(index)] : nullptr;
}

int TMainAppFramePXNJOV420::tileCount() const { return static_cast<int>(FTiles.size()); }

// The namespace is needed: the bare name would find this member and not the free function.
void TMainAppFramePXNJOV420::BatTimerTimer() { devicetool::BatTimerTimer(*DeviceList); }

// ------------------------------------------------------------------ actions

template <typename Action>
void TMainAppFramePXNJOV420::forEachSelected(Action action) {
    // A copy, so the loop's iterators stay valid if FTiles changes under an action. It holds bare
    // pointers, so an action must not delete a tile that the loop has yet to reach.
    const std::vector<TfrmDevice*> tiles = FTiles;
    for (TfrmDevice* tile : tiles) {
        TTileChain& chain = tile->chain();
        // Tested just before each call and not once for all, so a tile that became busy through an
        // earlier action is passed over.
        if (chain.visible && chain.isChecked && !chain.isProcessing()) action(chain);
    }
}

void TMainAppFramePXNJOV420::btnReadOutAndStartMissionClick() {
    if (refuseMasterPinStart()) return;
    forEachSelected([this](TTileChain& chain) {
        // The logger's page is closed first, as its values are about to become outdated.
        backToMainView(chain);
        chain.ReadOut(true);
    });
}

void TMainAppFramePXNJOV420::btnReadRecordClick() {
    // No PIN check here, since this way of reading starts no new mission.
    forEachSelected([](TTileChain& chain) { chain.ReadOut(false); });
}

void TMainAppFramePXNJOV420::btnStartMissionClick() {
    if (refuseMasterPinStart()) return;
    // Judges the whole list once, before the first logger is touched, so a refusal or a No leaves
    // no part of the selection started.
    switch (CheckStart(*DeviceList)) {
        case TStartCheck::Refuse:
            ask({kCaption, kStartRefusedText, platform::MessageIcon::Warning, platform::MessageButton::Ok,
                 platform::MessageButton::Ok});
            return;
        case TStartCheck::Confirm:
            // No is the default button, and a missing answer also differs from Yes, so nothing
            // starts without a clear consent.
            if (ask({kCaption, kStartConfirmText, platform::MessageIcon::Question,
                     platform::MessageButton::Yes | platform::MessageButton::No, platform::MessageButton::No}) !=
                platform::MessageButton::Yes) {
                return;
            }
            break;
        case TStartCheck::Start:
            break;
    }
    forEachSelected([this](TTileChain& chain) {
        // Checked again for each logger: even after a Yes, one whose IsReadout is not "Yes" is
        // passed over and the others go on.
        if (chain.DeviceInfo.IsReadout != "Yes") return;
        backToMainView(chain);
        chain.StartMission();
    });
}

void TMainAppFramePXNJOV420::btnStopClick() {
    forEachSelected([](TTileChain& chain) {
        // Selected loggers without a running mission are skipped quietly, so a mixed selection can
        // be stopped in one go.
        if (chain.FisActive) chain.StopMission();
    });
}

void TMainAppFramePXNJOV420::UpdateBtnAllChecked(bool allChecked) {
    // The argument tells what the next click will do: true offers "Select all", false offers
    // "Deselect all".
    btnSelectAll->setText(allChecked ? QStringLiteral("Select all") : QStringLiteral("Deselect all"));
}

void TMainAppFramePXNJOV420::refreshTiles() {
    for (TfrmDevice* tile : FTiles) tile->TileChanged();
}

void TMainAppFramePXNJOV420::btnSelectAllClick() {
    if (FTiles.empty() || FIsModal) return;
    // SelectAll changes the selection and returns the new caption state. UpdateMainCommandButtons
    // then works the caption out again from the tiles, so the tiles have the last word. The tiles
    // are redrawn at the end.
    UpdateBtnAllChecked(SelectAll(*DeviceList));
    UpdateMainCommandButtons();
    refreshTiles();
}

void TMainAppFramePXNJOV420::updateSelectAllButton() {
    // Two selectable tiles, both checked, leave any and all true, so the argument is false and the
    // button offers "Deselect all". One unchecked gives "Select all", and so does having none to
    // select, where all is still true and any decides.
    bool any = false;
    bool all = true;
    for (const TfrmDevice* tile : FTiles) {
        if (!tile->chain().isSelectable()) continue;
        any = true;
        all = all && tile->chain().isChecked;
    }
    UpdateBtnAllChecked(!(any && all));
}

// ------------------------------------------------------------------ files

void TMainAppFramePXNJOV420::selectFile(const QModelIndex& index) {
    if (!index.isValid()) return;
    // Remembers the file name and not the row, so the choice holds when a later file is added to
    // the list.
    FOpenFileName = FRecords->node(index.row()).FileName;
    vstRecordList->setCurrentIndex(index);
}

void TMainAppFramePXNJOV420::launch(const std::string& fileName, bool viewer) {
    // A launcher handed in through the services takes the place of the built-in one, with the same
    // arguments.
    if (FServices.launchViewer) {
        FServices.launchViewer(fileName, viewer);
    } else {
        LaunchViewer(fileName, viewer);
    }
}

// While no file has been listed, an empty name is passed on, so the program is still launched but
// without a chosen file. The flag picks the program: true for the Joltscope button, false for the
// Report Generator.
void TMainAppFramePXNJOV420::btnOpenSelectedFileClick() { launch(FFileList.empty() ? std::string() : FOpenFileName, true); }

void TMainAppFramePXNJOV420::btnOpenFileRGClick() { launch(FFileList.empty() ? std::string() : FOpenFileName, false); }

}  // namespace jov::devicetool
