// Building the main window: ribbon, backstage page, central panels, dock
// panels and the chart actions of the settings table. Nothing here reads
// settings; the parts start in their designed state.
#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "platform/ui/Backstage.h"
#include "platform/ui/DockLayout.h"
#include "platform/ui/FileNames.h"
#include "platform/ui/LetterIcon.h"
#include "platform/ui/MessageWindow.h"
#include "platform/ui/Ribbon.h"
#include "viewer/app/uMain.h"

#ifndef JOV_VIEWER_VIDEO_PLAYLIST_URL
// A build may supply this address itself, and the guard then keeps that definition. It must be a
// quoted string, because it is pasted into a QStringLiteral below.
#define JOV_VIEWER_VIDEO_PLAYLIST_URL ""
#endif
#ifndef JOV_VIEWER_VIDEO_ARCHIVE_URL
#define JOV_VIEWER_VIDEO_ARCHIVE_URL ""
#endif

namespace jov::viewer::app {

using platform::ui::LetterIcon;
using platform::ui::RibbonButtonSize;
using platform::ui::RibbonGroup;

namespace {

// The welcome image: the program's name on a rounded plate, scaled to
// whatever room the welcome panel's margins leave.
class WelcomeImage : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Sizes all follow from the plate, so the image needs no fixed size. A widget of 702 x 302
    // gives a plate of 700 x 300 with corners of radius 30. The two texts meet at two thirds of
    // its height: the name sits on that line and the word below hangs from it.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The inset of one pixel keeps the smoothed edge of the plate inside the widget.
        const QRectF plate = QRectF(rect()).adjusted(1, 1, -1, -1);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(43, 87, 154));
        painter.drawRoundedRect(plate, plate.height() / 10, plate.height() / 10);
        QFont font = painter.font();
        font.setBold(true);
        // The smaller of the two limits wins, so the name fits a low plate as well as a narrow
        // one: 700 x 300 gives min(75, 100) = 75 pixels, and the second text half of that, 37. At
        // the minimum size of 40 x 20 the limits fall to 4 pixels, and the floors of 8 and 6 apply
        // instead.
        font.setPixelSize(std::max(8, static_cast<int>(std::min(plate.height() / 4, plate.width() / 7))));
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(plate.adjusted(0, 0, 0, -plate.height() / 3), Qt::AlignHCenter | Qt::AlignBottom, "JOV420");
        font.setBold(false);
        font.setPixelSize(std::max(6, font.pixelSize() / 2));
        painter.setFont(font);
        painter.drawText(plate.adjusted(0, plate.height() * 2 / 3, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
                         "Joltscope");
    }
};

// A label that opens its address when clicked; hidden without one.
QLabel* HelpLink(const QString& name, const QString& text, const QString& address, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::RichText);
    // Both parts are escaped, so an "&" or a quote in the address cannot break the link's markup.
    label->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(address.toHtmlEscaped(), text.toHtmlEscaped()));
    // The link can be reached by keyboard too. The label itself opens nothing: it emits
    // linkActivated, which the caller has to connect.
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    label->setVisible(!address.isEmpty());
    return label;
}

}  // namespace

// The window is the parent and so owns the action. The object name matters beyond lookup: chart
// actions are stored under it and their ribbon buttons derive their names from it. The caller
// connects whatever the action should do.
QAction* TJovMainForm::NewAction(const QString& name, const QString& caption, bool checkable) {
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    action->setCheckable(checkable);
    return action;
}

// Every part exists before the settings are applied, so a stored switch is
// applied by the same trigger a click gives.
void TJovMainForm::SetUpParts() {
    setObjectName("JovMainForm");
    messageWindow_ = new platform::ui::MessageWindow(this);
    // The order of these calls matters. The ribbon takes its chart switches from chartActions_,
    // the dock panels are tied to the toggles the ribbon step creates, and the backstage is
    // attached to the finished ribbon.
    SetUpChartActions();
    SetUpRibbon();
    SetUpCentral();
    SetUpDockPanels();
    SetUpBackstage();
    setMinimumSize(kMinWidth, kMinHeight);
    resize(1280, 800);
}

// Makes one checkable action for each chart switch in the settings table. The action is the
// switch's state on screen, and toggling it writes the matching field of settings_. SetUpRibbon
// later walks the same table to give these actions their buttons.
void TJovMainForm::SetUpChartActions() {
    for (const TSettingSpec& keySpec : SettingsTable()) {
        if (!IsChartAction(keySpec)) continue;
        // A string_view need not end in a zero, so its length is passed along.
        QString caption = QString::fromUtf8(keySpec.key.data(), static_cast<qsizetype>(keySpec.key.size()));
        // The caption is the stored key without " Visibility"; the key itself stays as it is.
        caption.remove(" Visibility");
        const QString name = QString::fromUtf8(keySpec.control.data(), static_cast<qsizetype>(keySpec.control.size()));
        QAction* action = NewAction(name, caption, true);
        // Set before the connection below, so showing the default does not write to settings_;
        // later toggles do.
        action->setChecked(keySpec.defaultValue != 0);
        // std::get throws if the field is of another type, so a chart switch in the table must
        // point to a bool member.
        bool TViewerSettings::*field = std::get<bool TViewerSettings::*>(keySpec.field);
        connect(action, &QAction::toggled, this, [this, field](bool on) { settings_.*field = on; });
        chartActions_.insert(name, action);
    }
    // The events chart's switch keeps no key: every run starts with the chart shown.
    QAction* showEvents = NewAction("actShockShowEvents", "Events", true);
    showEvents->setChecked(true);
    chartActions_.insert(showEvents->objectName(), showEvents);
    // Kept out of chartActions_, so code that goes through that map does not reach it. It starts
    // unchecked and without a button here.
    swtHPFilter = NewAction("swtHPFilter", "HP Filter", true);
    connect(swtHPFilter, &QAction::toggled, this, [this](bool on) { settings_.HPFiltering = on; });
}

// Builds the tabs and groups, creates the actions that are not chart switches, and puts the chart
// switches made earlier on the contextual tabs. The group names used here are the ones TMainLoad
// hides and shows around a load, so a name changed here has to change there too.
void TJovMainForm::SetUpRibbon() {
    ribbon_ = new platform::ui::Ribbon(this);
    ribbon_->setObjectName("dxRibbon1");
    // The ribbon takes the place of the menu bar, above the dock areas.
    setMenuWidget(ribbon_);
    ribbon_->setApplicationButtonText("File");
    // The contextual tabs below refer to these two groups by the same text, so the spelling has to
    // match.
    ribbon_->addContextualTabGroup("Overview Tools", QColor(0, 140, 60));
    ribbon_->addContextualTabGroup("Shock Tools", QColor(200, 90, 0));
    ribbon_->addTab("tabHome", "&Home");
    ribbon_->addTab("tabSensorsTools", "Sensors Chart", "Overview Tools");
    ribbon_->addTab("tabShockTools", "Shock Chart", "Shock Tools");

    const QColor blue(40, 110, 200);
    // No handler is connected here: TMainLoad does that when it attaches itself to the window.
    actFileOpen = NewAction("actFileOpen", "Open File");
    actFileOpen->setIcon(LetterIcon(blue, 'O'));
    actFileOpen->setShortcut(QKeySequence::Open);
    ribbon_->addGroup("tabHome", "btngrpFile", "File")->addButton("dxBarOpenNewFile", actFileOpen, RibbonButtonSize::Large);

    actSetViewOverview = NewAction("actSetViewOverview", "Sensors", true);
    actSetViewOverview->setIcon(LetterIcon(QColor(200, 60, 60), 'S'));
    actSetViewShock = NewAction("actSetViewShock", "Shock", true);
    actSetViewShock->setIcon(LetterIcon(QColor(220, 140, 0), 'S'));
    // Connected to triggered, not toggled: code may set or clear the check mark to mirror the
    // current view without starting a view change.
    connect(actSetViewOverview, &QAction::triggered, this, &TJovMainForm::actSetViewOverviewExecute);
    connect(actSetViewShock, &QAction::triggered, this, &TJovMainForm::actSetViewShockExecute);
    RibbonGroup* view = ribbon_->addGroup("tabHome", "btngrpView", "View");
    view->addButton("dxBarOverview", actSetViewOverview, RibbonButtonSize::Large);
    view->addButton("dxBarLargeShockView", actSetViewShock, RibbonButtonSize::Large);

    const QColor green(0, 130, 90);
    // Each switch is captioned by the panel it shows and closes.
    actNavEnable = NewAction("actNavEnable", "Navigator", true);
    actNavShocksEnable = NewAction("actNavShocksEnable", "Shocks", true);
    actNavSensorsEnable = NewAction("actNavSensorsEnable", "Sensors", true);
    actNavBatteryEnable = NewAction("actNavBatteryEnable", "Battery", true);
    RibbonGroup* navigator = ribbon_->addGroup("tabHome", "btngrpNavigator", "Panels");
    // Pairs each button name with its toggle, so that icon and button are set up alike. The
    // toggles must exist before this list copies their pointers.
    const std::pair<const char*, QAction*> panelSwitches[] = {{"dxBarNavigatorShowHide", actNavEnable},
                                                              {"dxBarShocksShowHide", actNavShocksEnable},
                                                              {"dxBarSensorsShowHide", actNavSensorsEnable},
                                                              {"dxBarBatteryShowHide", actNavBatteryEnable}};
    for (const auto& [buttonName, toggle] : panelSwitches) {
        // The icon letter is the first of the caption, so a caption here must not be empty. Shocks
        // and Sensors both get an "S" and differ by their text.
        toggle->setIcon(LetterIcon(green, toggle->text().at(0)));
        navigator->addButton(buttonName, toggle, RibbonButtonSize::Small);
    }

    const QColor purple(120, 80, 160);
    actLayoutDefault = NewAction("actLayoutDefault", "Default");
    actLayoutLoad = NewAction("actLayoutLoad", "Load");
    actLayoutSave = NewAction("actLayoutSave", "Save");
    connect(actLayoutDefault, &QAction::triggered, this, &TJovMainForm::dxBarLoadDefaultLayoutClick);
    connect(actLayoutLoad, &QAction::triggered, this, &TJovMainForm::dxBarLoadUserLayoutClick);
    connect(actLayoutSave, &QAction::triggered, this, &TJovMainForm::dxBarSaveUserLayoutClick);
    RibbonGroup* layout = ribbon_->addGroup("tabHome", "btngrpLayout", "Layout");
    layout->addButton("dxBarLoadDefaultLayout", actLayoutDefault, RibbonButtonSize::Small);
    layout->addButton("dxBarLoadUserLayout", actLayoutLoad, RibbonButtonSize::Small);
    layout->addButton("dxBarSaveUserLayout", actLayoutSave, RibbonButtonSize::Small);
    for (QAction* action : {actLayoutDefault, actLayoutLoad, actLayoutSave}) action->setIcon(LetterIcon(purple, 'L'));

    // The group starts without buttons; it is created now so that it can be hidden and shown by
    // name.
    ribbon_->addGroup("tabHome", "btngrpShock", "Shock");
    ribbon_->setGroupVisible("btngrpShock", false);  // only the Shock view shows it

    // The chart switches, on the contextual tabs of their charts.
    RibbonGroup* events = ribbon_->addGroup("tabShockTools", "btngrpShockEventsTools", "Events Chart");
    RibbonGroup* selected = ribbon_->addGroup("tabShockTools", "btngrpShockTools", "Selected Event");
    RibbonGroup* sensors = ribbon_->addGroup("tabSensorsTools", "btngrpSensorsTools", "Sensors Chart");
    for (const TSettingSpec& keySpec : SettingsTable()) {
        if (!IsChartAction(keySpec)) continue;
        // The lookup uses the control name under which SetUpChartActions stored the action. A
        // missing name would give a null pointer, which is used right below, so both loops must
        // pick their keys by the same test.
        QAction* action = chartActions_.value(QString::fromUtf8(keySpec.control.data(),
                                                                static_cast<qsizetype>(keySpec.control.size())));
        // The section decides the group: the sensors chart and the events chart have their own,
        // and a switch of any other section lands under Selected Event.
        RibbonGroup* group = keySpec.section == "Sensors Chart" ? sensors
                             : keySpec.section == "Shock Events Chart" ? events
                                                                     : selected;
        action->setIcon(LetterIcon(QColor(90, 90, 90), action->text().at(0)));
        // mid(3) drops the first three letters of the action's name, which assumes the prefix
        // "act": actShockShowEvents would become barbtnShockShowEvents, the form used for the
        // button added by hand below.
        group->addButton("barbtn" + action->objectName().mid(3), action, RibbonButtonSize::Small);
    }
    QAction* showEvents = chartActions_.value("actShockShowEvents");
    showEvents->setIcon(LetterIcon(QColor(90, 90, 90), 'E'));
    // This switch has no row in the settings table, so the loop above did not place it.
    selected->addButton("barbtnShockShowEvents", showEvents, RibbonButtonSize::Small);
}

// Creates the pages behind the File button: recent files, folders and options. Just the pin clicks
// are handled here; clicks on gallery items and on Browse are connected by TMainLoad, which finds
// the galleries by the names given here.
void TJovMainForm::SetUpBackstage() {
    backstage_ = new platform::ui::Backstage(this);
    backstage_->setObjectName("dxRibbonBackstageView1");
    backstage_->addLocation("bvgcLocationsRecentFiles", "Recent Files");
    backstage_->addLocation("bvgcLocationsComputer", "Computer");
    backstage_->addLocation("bvgcLocationsOptions", "Options");
    backstage_->addGallery("bvgcLocationsRecentFiles", "bvgcRecentDocuments", "Recent Documents");
    backstage_->addGallery("bvgcLocationsComputer", "bvgcCurrentFolder", "Current Folder");
    backstage_->addGallery("bvgcLocationsComputer", "bvgcRecentPaths", "Recent Folders");
    backstage_->addBrowseButton("bvgcLocationsComputer", "Browse")->setObjectName("btnBrowsePath");
    // Building the page also shows the current settings in it, and the controls' handlers run as
    // they would for a user's change. Whatever those handlers use must therefore exist by now.
    backstage_->addWidget("bvgcLocationsOptions", CreateOptionsPage());
    ribbon_->setBackstage(backstage_);

    // A pin click changes the model; the gallery shows it again.
    const auto pinIn = [this](TRecentGallery& gallery) {
        return [this, &gallery](const QString& hint, bool pinned) {
            // The hint is the path as the gallery shows it; it is converted back before the model
            // looks it up.
            gallery.SetPinned(gallery.IndexOfHint(platform::ui::PathFromQt(hint)), pinned);
            ShowRecentGalleries();
        };
    };
    connect(backstage_->gallery("bvgcRecentDocuments"), &platform::ui::BackstageGallery::pinToggled, this,
            pinIn(recent_.Documents()));
    connect(backstage_->gallery("bvgcRecentPaths"), &platform::ui::BackstageGallery::pinToggled, this,
            pinIn(recent_.Folders()));
    connect(backstage_->gallery("bvgcCurrentFolder"), &platform::ui::BackstageGallery::pinToggled, this,
            pinIn(recent_.CurrentFolder()));
}

// Two stacks are nested: the outer one switches between the welcome page and the views, the inner
// one between the overview and the shock view.
void TJovMainForm::SetUpCentral() {
    centralStack_ = new QStackedWidget(this);
    centralStack_->setObjectName("pnlCentral");
    setCentralWidget(centralStack_);

    WellcomePanel = new QWidget(centralStack_);
    WellcomePanel->setObjectName("WellcomePanel");
    // Its image margins grow with the panel: were they a minimum size, a
    // window once made wide could never be made narrow again.
    WellcomePanel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    SetUpWelcomePanel(WellcomePanel);
    // The first page added to a QStackedWidget becomes the current one, so the window opens on the
    // welcome page.
    centralStack_->addWidget(WellcomePanel);

    MainPanel = new QStackedWidget(centralStack_);
    MainPanel->setObjectName("MainPanel");
    MainOverviewPanel = new QWidget(MainPanel);
    MainOverviewPanel->setObjectName("MainOverviewPanel");
    new QVBoxLayout(MainOverviewPanel);
    // Without this the layout's default margins would leave a border around what the overview
    // panel holds.
    MainOverviewPanel->layout()->setContentsMargins(0, 0, 0, 0);
    MainShockPanel = new QWidget(MainPanel);
    MainShockPanel->setObjectName("MainShockPanel");
    MainPanel->addWidget(MainOverviewPanel);
    MainPanel->addWidget(MainShockPanel);
    centralStack_->addWidget(MainPanel);

    // The panel is a child of the stack but is not added as a page, so it can lie over the current
    // page instead of replacing it.
    SetUpLoadingPanel(centralStack_);
}

void TJovMainForm::SetUpWelcomePanel(QWidget* panel) {
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* imageArea = new QWidget(panel);
    imageArea->setObjectName("pnlWelcomeImage");
    auto* imageLayout = new QVBoxLayout(imageArea);
    Image1 = new WelcomeImage(imageArea);
    Image1->setObjectName("Image1");
    Image1->setMinimumSize(40, 20);
    imageLayout->addWidget(Image1);
    // The stretch factor gives spare height to the image, while the text and the links below keep
    // their own.
    layout->addWidget(imageArea, 1);

    cxRichEdit1 = new QTextBrowser(panel);
    cxRichEdit1->setObjectName("cxRichEdit1");
    // The browser must not follow a link itself, which would replace the welcome text. It still
    // emits anchorClicked, and that goes to OpenHelpLink.
    cxRichEdit1->setOpenLinks(false);
    cxRichEdit1->setFrameShape(QFrame::NoFrame);
    cxRichEdit1->setHtml(
        "<p align=\"center\"><b>Welcome to JOV420 Joltscope</b></p>"
        "<p align=\"center\">Open a JOV420 data file (*.j420) or shock file (*.jshock) with <i>Open File</i>, "
        "or choose a recent file on the <i>File</i> page.</p>");
    // Room for five lines of the current font: a line spacing of 16 pixels gives a height of 80.
    cxRichEdit1->setFixedHeight(cxRichEdit1->fontMetrics().lineSpacing() * 5);
    connect(cxRichEdit1, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { OpenHelpLink(url.toString()); });
    layout->addWidget(cxRichEdit1);

    auto* links = new QHBoxLayout;
    links->setContentsMargins(12, 0, 12, 12);
    const QString playlist = QStringLiteral(JOV_VIEWER_VIDEO_PLAYLIST_URL);
    const QString archive = QStringLiteral(JOV_VIEWER_VIDEO_ARCHIVE_URL);
    auto* image12 = new QPushButton(style()->standardIcon(QStyle::SP_MediaPlay), {}, panel);
    image12->setObjectName("Image12");
    // The button shows an icon and no text, so assistive tools need a name to read out.
    image12->setAccessibleName("Watch on YouTube!");
    image12->setAccessibleDescription("Opens the help videos");
    image12->setFlat(true);
    image12->setVisible(!playlist.isEmpty());
    // The address is captured by value, since the local string is gone when the click comes.
    connect(image12, &QPushButton::clicked, this, [this, playlist] { OpenHelpLink(playlist); });
    QLabel* watch = HelpLink("cxLabel2", "Watch on YouTube!", playlist, panel);
    QLabel* download =
        HelpLink("cxLabel1", "If you have no access to YouTube, you may download the videos here.", archive, panel);
    for (QLabel* label : {watch, download}) {
        connect(label, &QLabel::linkActivated, this, &TJovMainForm::OpenHelpLink);
    }
    // Equal stretches at both ends keep the row centred, also when some of its links are hidden.
    links->addStretch(1);
    links->addWidget(image12);
    links->addWidget(watch);
    links->addSpacing(24);
    links->addWidget(download);
    links->addStretch(1);
    layout->addLayout(links);
}

// Builds the panel that TMainLoad fills and paints during a load. It stays hidden until
// PrepareLoading shows it.
void TJovMainForm::SetUpLoadingPanel(QWidget* parent) {
    pnlLoading = new QFrame(parent);
    pnlLoading->setObjectName("pnlLoading");
    pnlLoading->setFrameShape(QFrame::StyledPanel);
    // The panel lies over another widget; without a filled background that widget would show
    // through.
    pnlLoading->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(pnlLoading);
    PnlLoadingMsg = new QLabel(pnlLoading);
    PnlLoadingMsg->setObjectName("PnlLoadingMsg");
    // Progress texts are shown as they come; a "<" in one is not taken for markup.
    PnlLoadingMsg->setTextFormat(Qt::PlainText);
    PnlLoadingMsg->setAlignment(Qt::AlignCenter);
    cxProgressBar1 = new QProgressBar(pnlLoading);
    cxProgressBar1->setObjectName("cxProgressBar1");
    cxProgressBar1->setRange(0, 9);
    cxProgressBar1->setValue(0);
    cxProgressBar1->setTextVisible(false);
    layout->addWidget(PnlLoadingMsg);
    layout->addWidget(cxProgressBar1);
    pnlLoading->setFixedSize(360, 90);
    // A child that is not hidden explicitly would appear together with the window.
    pnlLoading->hide();
}

void TJovMainForm::SetUpDockPanels() {
    // Allows a dock area to be split both ways, so panels can sit beside as well as above one
    // another.
    setDockNestingEnabled(true);
    // Gives a dock panel an empty, named widget as its first content, so that the panels exist
    // before there is a file to show in them.
    const auto placeholder = [this](const QString& name) {
        auto* content = new QWidget(this);
        content->setObjectName(name);
        return content;
    };
    dxDockPanelNavigator = platform::ui::AddDockPanel(*this, "dxDockPanelNavigator", "Navigator",
                                                      placeholder("pnlNavigator"), Qt::BottomDockWidgetArea);
    dxDockPanelMissionDetails = platform::ui::AddDockPanel(*this, "dxDockPanelMissionDetails", "Shocks",
                                                           placeholder("pnlMissionDetails"), Qt::LeftDockWidgetArea);
    dxDockPanelSensorGridTemp = platform::ui::AddDockPanel(*this, "dxDockPanelSensorGridTemp", "Sensors",
                                                           placeholder("pnlSensorGridTemp"), Qt::RightDockWidgetArea);
    dxDockPanelSensorGridBattery = platform::ui::AddDockPanel(
        *this, "dxDockPanelSensorGridBattery", "Battery", placeholder("pnlSensorGridBattery"), Qt::RightDockWidgetArea);
    // The toggles come from SetUpRibbon, which must have run before this.
    ConnectDockPanel(dxDockPanelNavigator, actNavEnable);
    ConnectDockPanel(dxDockPanelMissionDetails, actNavShocksEnable);
    ConnectDockPanel(dxDockPanelSensorGridTemp, actNavSensorsEnable);
    ConnectDockPanel(dxDockPanelSensorGridBattery, actNavBatteryEnable);
}

// The toggle follows the panel being closed or shown (not a tab switch);
// the user's click on the toggle shows or closes the panel.
void TJovMainForm::ConnectDockPanel(platform::ui::DockPanel* panel, QAction* toggle) {
    // The panel decides the starting state; the toggle is matched to it before any connection
    // exists.
    toggle->setChecked(panel->isOpen());
    // The toggle is the context object, so the connection ends with it and the captured pointer is
    // not used afterwards.
    connect(panel, &platform::ui::DockPanel::panelClosed, toggle, [toggle] { toggle->setChecked(false); });
    connect(panel, &platform::ui::DockPanel::panelShown, toggle, [toggle] { toggle->setChecked(true); });
    // triggered comes from the user's action and not from setChecked, so the two connections above
    // cannot call back into the panel and start a loop. By the time it arrives the toggle has
    // already changed, and "on" is its new state.
    connect(toggle, &QAction::triggered, panel, [panel](bool on) {
        if (on) {
            panel->show();
        } else {
            panel->close();
        }
    });
}

}  // namespace jov::viewer::app
