/*
 * Draws one logger's tile and turns input on it into calls on its TTileChain, which holds the
 * state. Clicks, keys and assistive actions meet in pressTile, and menu items call the chain
 * directly. Transfer messages arrive through FWindow; progress is held back by a timer, while
 * other transfer messages go to the chain at once. TileChanged copies the chain's state into the
 * widgets, so the widgets are a view and lasting changes belong in the chain. The constructor must
 * build every widget before the first TileChanged.
 */
#include "devicetool/app/fmeDevice.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "devicelink/ubTransfer.h"
#include "devicetool/app/uMainAppFramePXNJOV420.h"
#include "devicetool/app/uWidgets.h"
#include "platform/ui/Skins.h"

namespace jov::devicetool {

namespace {

// A tile for assistive tools: a check box (selected or not) named by its
// number and serial, described by its state, with a press and a toggle
// action that select it as a click does.
class TileAccessible final : public QAccessibleWidget {
public:
    explicit TileAccessible(TfrmDevice* tile) : QAccessibleWidget(tile, QAccessible::CheckBox) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        // Read from the chain on each query, so the answer cannot lag behind the selection.
        state.checked = tile().chain().isChecked;
        return state;
    }
    QStringList actionNames() const override {
        // The tile's own actions come first, and those of the base class stay available.
        return QStringList{pressAction(), toggleAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& actionName) override {
        if (actionName == pressAction() || actionName == toggleAction()) {
            // Both actions take the same path as a left click, so the chain decides whether the
            // selection changes. A toggle on a tile that may not be selected is therefore not
            // forced.
            tile().pressTile();
        } else {
            QAccessibleWidget::doAction(actionName);
        }
    }

private:
    // The cast relies on the factory, which creates this interface only for objects reported under
    // TfrmDevice's class name.
    TfrmDevice& tile() const { return *static_cast<TfrmDevice*>(widget()); }
};

QAccessibleInterface* TileAccessibleFactory(const QString& className, QObject* object) {
    // Qt passes the class name with its namespace, which is why the name is taken from the meta
    // object and not written out. Returning null for other classes lets Qt go on to its other
    // factories.
    if (className == QLatin1String(TfrmDevice::staticMetaObject.className()) && object != nullptr &&
        object->isWidgetType()) {
        return new TileAccessible(static_cast<TfrmDevice*>(object));
    }
    return nullptr;
}

// Qt keeps one list of interface factories per program.
void InstallTileAccessible() {
    // The initialiser of a function static runs once, so the first tile installs the factory and
    // later tiles add no second entry.
    static const bool installed = [] {
        QAccessible::installFactory(TileAccessibleFactory);
        return true;
    }();
    (void)installed;
}

const QColor kTileGrey(234, 234, 234);
const QColor kNumberBlue(0, 51, 204);

// imglstPIN, imglstBattery, imglstFile as short texts a new user can read.
const char* LockText(int picture) {
    // Only 0 and 2 have a text of their own; 1 and any unexpected number read "No PIN".
    switch (picture) {
        case 0:
            return "PIN set";
        case 2:
            return "PIN locked";
        default:
            return "No PIN";
    }
}

QLabel* Badge(const QString& text, QWidget* parent, const char* name) {
    QLabel* label = PlainLabel(text, parent, name);
    label->setStyleSheet(QStringLiteral("QLabel { border: 1px solid #8a8a8a; border-radius: 3px; padding: 0px 3px; }"));
    return label;
}

// Shows only on a widget that fills its own background, which the constructor turns on for Frame.
void SetBackground(QWidget& widget, const QColor& colour) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, colour);
    widget.setPalette(palette);
}

}  // namespace

// The chain is created before the widgets because buildFull reads the serial number from it. It
// receives a reference to this tile while the tile is still under construction, when the widget
// pointers are null.
TfrmDevice::TfrmDevice(TMainAppFramePXNJOV420& frame, TControllerJOV420& controller, std::uint32_t serial,
                       const std::string& comPort, QWidget* parent)
    : QFrame(parent),
      FFrame(frame),
      FChain(std::make_unique<TTileChain>(*this, controller, frame, serial, comPort)),
      FWindow(new platform::ui::MessageWindow(this)) {
    setObjectName(QStringLiteral("csDevice%1").arg(serial));
    InstallTileAccessible();
    setFocusPolicy(Qt::StrongFocus);
    connect(FWindow, &platform::ui::MessageWindow::received, this, &TfrmDevice::onMessage);
    // Single shot: the timer runs only while a progress value waits, and an idle tile causes no
    // wake-ups.
    FProgressTimer.setSingleShot(true);
    FProgressTimer.setInterval(kProgressPaintMs);
    connect(&FProgressTimer, &QTimer::timeout, this, &TfrmDevice::paintProgress);

    Frame = new QWidget(this);
    Frame->setObjectName(QStringLiteral("Frame"));
    Frame->setAutoFillBackground(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(Frame);
    buildFull();
    buildPinMenu();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Hidden until the chain says otherwise; the TileChanged call below sets the real visibility.
    setVisible(false);
    // Must stay last, since it uses the labels, buttons and progress widgets made by the build
    // methods.
    TileChanged();
}

TfrmDevice::~TfrmDevice() = default;

// Builds the number column on the left and, beside it, a heading row above fullPart. The heading
// row is common to both tile heights; fullPart holds what the compact tile leaves out.
void TfrmDevice::buildFull() {
    PosNo = PlainLabel(QString(), Frame, "PosNo");
    QFont numberFont = PosNo->font();
    numberFont.setBold(true);
    numberFont.setPixelSize(48);
    PosNo->setFont(numberFont);
    PosNo->setMinimumWidth(44);
    PosNo->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    imgCheckbox = new QLabel(Frame);
    imgCheckbox->setObjectName(QStringLiteral("imgCheckbox"));
    imgCheckbox->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(24, 24));
    imgCheckbox->setAlignment(Qt::AlignHCenter);
    auto* noFrame = new QVBoxLayout;
    noFrame->addWidget(PosNo);
    noFrame->addWidget(imgCheckbox);
    noFrame->addStretch();

    SerNum = PlainLabel(Q(FChain->SerNum), Frame, "SerNum");
    QFont bold = SerNum->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    SerNum->setFont(bold);
    lblActive = PlainLabel(QString(), Frame, "lblActive");
    lblActive->setFont(bold);
    lblActive->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Has to run before the heading row is filled, because it creates the ProgressFrame added
    // there.
    buildCompact();
    auto* sernumFrame = new QHBoxLayout;
    sernumFrame->addWidget(SerNum);
    // The stretch factor gives the progress area the spare width of the row when it is shown.
    sernumFrame->addWidget(ProgressFrame, 1);
    sernumFrame->addStretch();
    sernumFrame->addWidget(lblActive);

    // One parent for all details, so the compact form can hide them with a single call.
    fullPart = new QWidget(Frame);
    MissionTitle = PlainLabel(QString(), fullPart, "MissionTitle");
    MissionOperator = PlainLabel(QString(), fullPart, "MissionOperator");
    SensorIconsFrame = new QWidget(fullPart);
    cxImage1 = Badge(QStringLiteral("Shock"), SensorIconsFrame, "cxImage1");
    imgSenT = Badge(QStringLiteral("T"), SensorIconsFrame, "imgSenT");
    imgSenRH = Badge(QStringLiteral("RH"), SensorIconsFrame, "imgSenRH");
    imgSenP = Badge(QStringLiteral("p"), SensorIconsFrame, "imgSenP");
    imgSenL = Badge(QStringLiteral("L"), SensorIconsFrame, "imgSenL");
    cxImage1->setToolTip(QStringLiteral("Shock sensor"));
    imgSenT->setToolTip(QStringLiteral("Temperature sensor"));
    imgSenRH->setToolTip(QStringLiteral("Humidity sensor"));
    imgSenP->setToolTip(QStringLiteral("Pressure sensor"));
    imgSenL->setToolTip(QStringLiteral("Light sensor"));
    auto* sensors = new QHBoxLayout(SensorIconsFrame);
    sensors->setContentsMargins(0, 0, 0, 0);
    for (QLabel* icon : {cxImage1, imgSenT, imgSenRH, imgSenP, imgSenL}) sensors->addWidget(icon);
    sensors->addStretch();
    imgLock = Badge(QString(), fullPart, "imgLock");
    imgBatteryRight = Badge(QString(), fullPart, "imgBatteryRight");
    imgStatus = Badge(QString(), fullPart, "imgStatus");
    auto* imgFrame = new QHBoxLayout;
    imgFrame->addWidget(imgLock);
    imgFrame->addWidget(imgBatteryRight);
    imgFrame->addWidget(imgStatus);
    imgFrame->addStretch();
    btnOnlineView = new QToolButton(fullPart);
    btnOnlineView->setObjectName(QStringLiteral("btnOnlineView"));
    btnOnlineView->setText(QStringLiteral("Click here to view values"));
    // Lets eventFilter see the mouse enter and leave the button, which has no signals for that.
    btnOnlineView->installEventFilter(this);
    connect(btnOnlineView, &QToolButton::clicked, this, &TfrmDevice::btnOnlineViewClick);
    auto* fullLayout = new QVBoxLayout(fullPart);
    fullLayout->setContentsMargins(0, 0, 0, 0);
    fullLayout->setSpacing(3);
    fullLayout->addWidget(MissionTitle);
    fullLayout->addWidget(MissionOperator);
    fullLayout->addWidget(SensorIconsFrame);
    fullLayout->addLayout(imgFrame);
    fullLayout->addWidget(btnOnlineView, 0, Qt::AlignLeft);

    auto* centre = new QVBoxLayout;
    centre->addLayout(sernumFrame);
    centre->addWidget(fullPart);
    centre->addStretch();

    auto* row = new QHBoxLayout(Frame);
    row->setContentsMargins(6, 6, 8, 6);
    row->addLayout(noFrame);
    row->addLayout(centre, 1);
}

// The task's text stands above the bar: a running (marquee) bar draws no
// text of its own, and every task kind shows what it does.
void TfrmDevice::buildCompact() {
    // ProgressFrame is a child of Frame and not of fullPart, so it can stay visible while the
    // details are hidden.
    ProgressFrame = new QWidget(Frame);
    ProgressFrame->setObjectName(QStringLiteral("ProgressFrame"));
    ProgressText = PlainLabel(QString(), ProgressFrame, "ProgressText");
    ProgressBar = new QProgressBar(ProgressFrame);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setMaximumHeight(kProgressBarHeight);
    platform::ui::ApplySkin(*ProgressBar, QString::fromLatin1(platform::ui::kSkinJOVDashboard));
    imgTerminate = new QToolButton(ProgressFrame);
    imgTerminate->setObjectName(QStringLiteral("imgTerminate"));
    imgTerminate->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    imgTerminate->setToolTip(QStringLiteral("Cancel"));
    imgTerminate->setAccessibleName(QStringLiteral("Cancel"));
    connect(imgTerminate, &QToolButton::clicked, this, [this] { FChain->Cancel(); });
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addWidget(ProgressBar, 1);
    bar->addWidget(imgTerminate);
    auto* layout = new QVBoxLayout(ProgressFrame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(ProgressText);
    layout->addLayout(bar);
}

void TfrmDevice::buildPinMenu() {
    PinMenu = new QMenu(this);
    PinMenu->setObjectName(QStringLiteral("PinMenu"));
    itmPinMenuUnlock = PinMenu->addAction(QStringLiteral("Unlock"));
    itmPinMenuSetPINUser = PinMenu->addAction(QStringLiteral("Set PIN"));
    itmPinMenuRemove = PinMenu->addAction(QStringLiteral("Remove PIN"));
    itmPinMenuUnlock->setObjectName(QStringLiteral("itmPinMenuUnlock"));
    itmPinMenuSetPINUser->setObjectName(QStringLiteral("itmPinMenuSetPINUser"));
    itmPinMenuRemove->setObjectName(QStringLiteral("itmPinMenuRemove"));
    connect(itmPinMenuUnlock, &QAction::triggered, this, [this] { FChain->UnlockPin(); });
    // The master PIN is fetched from the frame at the moment of the click, so a change to the
    // setup after the tile was built is picked up.
    connect(itmPinMenuSetPINUser, &QAction::triggered, this,
            [this] { FChain->SetPin(FFrame.MissionSetup().MasterPIN); });
    connect(itmPinMenuRemove, &QAction::triggered, this, [this] { FChain->RemovePin(); });
}

// ------------------------------------------------------------------ TDeviceTile

TfrmProgressResult TfrmDevice::Execute(devicelink::TBaseController& controller, TfreTaskKind sTask,
                                       std::string& sAnswer) {
    // Progress left from an earlier task is dropped before the new one starts; otherwise the timer
    // could paint the old position into the new task's bar.
    FProgressTimer.stop();
    FPendingProgress.reset();
    return FChain->Execute(controller, sTask, sAnswer);
}

void TfrmDevice::SetMissionOperatorDisabledColorBlack() {
    // The colour goes into the chain's look as well as the label, because the next showLook sets
    // the label from the look and would undo a change made to the label alone.
    FChain->look.missionOperatorColour = TStateColour::Black;
    SetTextColor(*MissionOperator, TStateColour::Black);
}

platform::WindowHandle TfrmDevice::TransferWindow() const { return FWindow->handle(); }

void TfrmDevice::ShowConfiguration(const TConfigurationTexts& texts) { FChain->ApplyConfiguration(texts); }

void TfrmDevice::onMessage(const platform::Message& message) {
    if (message.msg != devicelink::WM_TRANSFER) return;
    // Progress is merged: if 10, 11 and 12 arrive within one 40 ms interval, each overwrites the
    // last and only 12 reaches the chain.
    if (message.wParam == devicelink::THREAD_PROGRESS) {
        FPendingProgress = message.lParam;
        // A running timer is not restarted. Restarting it on each message would put off the paint
        // for as long as messages came faster than every 40 ms.
        if (!FProgressTimer.isActive()) FProgressTimer.start();
        return;
    }
    // Any other transfer message overtakes the waiting progress. The value is discarded first, so
    // that a late paint cannot follow the message and show an outdated position.
    FProgressTimer.stop();
    FPendingProgress.reset();
    FChain->WMTransfer(message.wParam, message.lParam);
}

void TfrmDevice::paintProgress() {
    if (!FPendingProgress) return;
    const std::intptr_t position = *FPendingProgress;
    // Emptied before the chain is called, so a value stored during that call would be kept for the
    // next paint and not wiped out.
    FPendingProgress.reset();
    FChain->WMTransfer(devicelink::THREAD_PROGRESS, position);
}

// ------------------------------------------------------------------ showing the chain

void TfrmDevice::TileChanged() {
    const TTileChain& chain = *FChain;
    // The box decides both where the frame puts the tile and which form it takes; only
    // sbProcessingDevices uses the compact one.
    FFrame.placeTile(*this, chain.box);
    const bool compact = chain.box == TDeviceBox::sbProcessingDevices;
    setFixedHeight(compact ? kCompactHeight : kFullHeight);
    fullPart->setVisible(!compact);
    PosNo->setVisible(!compact);
    // The three badges need both conditions: the full form and details to show.
    imgLock->setVisible(!compact && chain.look.detailsVisible);
    imgBatteryRight->setVisible(!compact && chain.look.detailsVisible);
    imgStatus->setVisible(!compact && chain.look.detailsVisible);
    ProgressFrame->setVisible(compact);
    lblActive->setVisible(!compact);
    showLook();
    showPictures();
    showSelection();
    showProgress();
    // The paragraph tag makes Qt treat the tip as rich text, which wraps long lines. Escaping
    // keeps characters such as < in the text from being read as markup.
    setToolTip(chain.toolTip.empty() ? QString() : QStringLiteral("<p>%1</p>").arg(Q(chain.toolTip).toHtmlEscaped()));
    // Reads the texts of the badges and PosNo, so it must follow showPictures.
    showAccessibleText();
    // Comes last, so a tile that becomes visible already has its new contents.
    setVisible(chain.visible);
}

void TfrmDevice::showAccessibleText() {
    const TTileChain& chain = *FChain;
    // Before a position is set the name is the serial number alone; at position 3 with serial text
    // 1234 it is "Logger 3, 1234".
    setAccessibleName(PosNo->text().isEmpty() ? Q(chain.SerNum)
                                               : QStringLiteral("Logger %1, %2").arg(PosNo->text(), Q(chain.SerNum)));
    QStringList state;
    // While a task runs its text takes the place of the active text; without a progress text the
    // active text is used even then.
    if (chain.isProcessing() && !chain.progressText.empty()) {
        state << Q(chain.progressText);
    } else if (!chain.look.activeText.empty()) {
        state << Q(chain.look.activeText);
    }
    if (chain.look.detailsVisible) state << imgStatus->text() << imgLock->text() << imgBatteryRight->text();
    setAccessibleDescription(state.join(QStringLiteral(", ")));
    // TileChanged may run often, so an event is sent only when the selection differs from the one
    // last announced.
    if (FAccessibleChecked != chain.isChecked) {
        FAccessibleChecked = chain.isChecked;
        QAccessible::State changed;
        // Marks which state changed, not its new value; it is true for deselecting too. The new
        // value comes from TileAccessible::state.
        changed.checked = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void TfrmDevice::showLook() {
    const TTileLook& look = FChain->look;
    SerNum->setText(Q(FChain->SerNum));
    SetTextColor(*SerNum, look.numberColour);
    lblActive->setText(Q(look.activeText));
    SetTextColor(*lblActive, look.activeColour);
    MissionTitle->setText(Q(look.missionTitle));
    MissionOperator->setText(Q(look.missionOperator));
    SetTextColor(*MissionOperator, look.missionOperatorColour);
    // The shock badge has no flag of its own in the look and follows the details as a whole,
    // unlike the four sensors below.
    cxImage1->setVisible(look.detailsVisible);
    btnOnlineView->setVisible(look.detailsVisible);
    imgSenT->setVisible(look.sensorT);
    imgSenRH->setVisible(look.sensorRH);
    imgSenP->setVisible(look.sensorP);
    imgSenL->setVisible(look.sensorL);
}

void TfrmDevice::showPictures() {
    imgLock->setText(QString::fromLatin1(LockText(FChain->lockPicture)));
    imgBatteryRight->setText(FChain->look.batteryCharged ? QStringLiteral("Charged") : QStringLiteral("Charging"));
    imgBatteryRight->setToolTip(QStringLiteral("Battery"));
    // Only picture 1 means unread data; every other number shows as no data, and the tool tip uses
    // the same test.
    imgStatus->setText(FChain->filePicture == 1 ? QStringLiteral("Unread data") : QStringLiteral("No data"));
    imgStatus->setToolTip(FChain->filePicture == 1 ? QStringLiteral("The logger holds records not read out yet")
                                                   : QStringLiteral("Nothing to read out"));
}

void TfrmDevice::showSelection() {
    // A tile in sbLockedDevices keeps its check mark even when not selected, and its number turns
    // orange. The background still follows the selection alone.
    const bool started = FChain->box == TDeviceBox::sbLockedDevices;
    SetBackground(*Frame, FChain->isChecked ? QColor(Qt::white) : kTileGrey);
    imgCheckbox->setVisible(FChain->isChecked || started);
    QPalette palette = PosNo->palette();
    palette.setColor(QPalette::WindowText, started ? StateColor(TStateColour::Orange) : kNumberBlue);
    PosNo->setPalette(palette);
}

void TfrmDevice::showProgress() {
    const QString text = Q(FChain->progressText);
    ProgressText->setText(text);
    ProgressBar->setAccessibleName(text);
    if (FChain->progressMarquee) {
        // An empty range of 0 to 0 puts the Qt bar into its busy animation, which has no
        // percentage to show.
        ProgressBar->setRange(0, 0);
        ProgressBar->setTextVisible(false);
        ProgressBar->setAccessibleDescription(text);
    } else {
        // Restored before the value is set, because the bar may still have the busy range from an
        // earlier task.
        ProgressBar->setRange(0, 100);
        ProgressBar->setValue(FChain->progressPosition);
        ProgressBar->setFormat(QStringLiteral("%p%"));
        ProgressBar->setTextVisible(true);
        // The bar's text is built from its value, range and format, so this follows all three:
        // "Reading" at position 40 gives "Reading 40%".
        ProgressBar->setAccessibleDescription(text + QStringLiteral(" ") + ProgressBar->text());
    }
}

void TfrmDevice::setPosition(int number) {
    PosNo->setText(QString::number(number));
    // The accessible name contains the number, and a new position does not go through TileChanged.
    showAccessibleText();
}

QString TfrmDevice::serNumText() const { return SerNum->text(); }
QString TfrmDevice::activeText() const { return lblActive->text(); }

void TfrmDevice::setOnlinePicture(int picture) {
    FOnlinePicture = picture;
    static const char* const kStyles[] = {
        "QToolButton { color: #6b6b6b; }",
        "QToolButton { color: #0033cc; }",
        "QToolButton { color: #339900; font-weight: bold; }",
    };
    // Numbers outside 0..2 fall back to the grey style, which keeps the array index in range.
    btnOnlineView->setStyleSheet(QString::fromLatin1(kStyles[picture < 0 || picture > 2 ? 0 : picture]));
}

// ------------------------------------------------------------------ mouse

void TfrmDevice::pressTile() {
    FChain->Click();
    // Runs after the chain has handled the click, so the button is updated from the new selection.
    FFrame.updateSelectAllButton();
}

void TfrmDevice::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressTile();
    } else if (event->button() == Qt::RightButton) {
        openPinMenu(event->globalPosition().toPoint());
    }
    // Accepted for every button, so a press on the tile does not travel on to the parent widget.
    event->accept();
}

void TfrmDevice::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Select:
            pressTile();
            event->accept();
            return;
        case Qt::Key_Menu:
            // A key press carries no mouse position, so the menu opens at the middle of the tile.
            openPinMenu(mapToGlobal(rect().center()));
            event->accept();
            return;
        default:
            // Keys not used here go to the base class, so they can still reach the parent.
            QFrame::keyPressEvent(event);
    }
}

void TfrmDevice::openPinMenu(const QPoint& globalPos) {
    // Asked afresh at each opening, because the items on offer depend on the chain's current
    // state.
    const TPinMenu menu = FChain->PinMenu();
    if (!menu.open) return;
    itmPinMenuUnlock->setVisible(menu.unlock);
    itmPinMenuSetPINUser->setVisible(menu.setPin);
    itmPinMenuRemove->setVisible(menu.removePin);
    // Returns at once without waiting for a choice; the chosen item acts through the connections
    // made in buildPinMenu.
    PinMenu->popup(globalPos);
}

bool TfrmDevice::eventFilter(QObject* watched, QEvent* event) {
    if (watched == btnOnlineView) {
        // A button already viewed keeps picture 2 under the mouse, so hovering does not hide that
        // mark.
        if (event->type() == QEvent::Enter && !FChain->isViewed) setOnlinePicture(1);
        // Checks isViewed again on leaving, since a click in between may have changed it: the
        // button then settles on 2, otherwise on 0.
        if (event->type() == QEvent::Leave) setOnlinePicture(FChain->isViewed ? 2 : 0);
    }
    // The events are only observed and passed on, so the button keeps its normal hover and click
    // behaviour.
    return QFrame::eventFilter(watched, event);
}

void TfrmDevice::btnOnlineViewClick() { FFrame.ShowDeviceInfo(*this); }

}  // namespace jov::devicetool
