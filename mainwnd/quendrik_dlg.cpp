#include "mainwnd/quendrik_dlg.h"

#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QSessionManager>
#include <QWindow>
#include <cstdint>

#include "build_config.h"
#include "citywx/place_finder.h"
#include "citywx/staedte_wetter_dlg.h"
#include "i18n/qt_translations.h"
#include "i18n/translator.h"
#include "links/about_box.h"
#include "links/hyper_link.h"
#include "mainwnd/bitmap_button.h"
#include "mainwnd/window_position.h"
#include "mainwnd/window_shape.h"
#include "options/optionen_prop_sheet.h"
#include "platform/http_client.h"
#include "platform/message_box.h"
#include "platform/picture.h"
#include "platform/resources.h"
#include "platform/window_geometry.h"
#include "popup/data_popup.h"
#include "scene/scene_table.h"
#include "scene/scene_table_data.h"
#include "settings/settings_catalogue.h"
#include "transfer/transfer_settings.h"

namespace {

// The language column of a data file name ("plimbo_eng.txt" -> "eng"): the language the place search asks in.
QString DataFileLanguageColumn(int language) {
    QString name = QString::fromLatin1(CTranslator::DataFileName(language));
    name.remove(QStringLiteral("plimbo_"));
    name.remove(QStringLiteral(".txt"));
    return name;
}

// Template positions in dialog units of "MS Sans Serif" 8: 1.5 pixels across, 1.625 down.
QPoint FromDialogUnits(int x, int y) {
    return QPoint(x * 3 / 2, y * 13 / 8);
}

// The picture buttons' tips come up almost at once (after 10 ms), not after the style's usual delay.
class QuickTipStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_ToolTip_WakeUpDelay) return 10;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

// A missing resource gives an empty icon, not a failure.
QIcon ProgramIcon() {
    const QImage image = platform::LoadResourceImage(platform::ResourceKind::Icon, QStringLiteral("128"));
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

}  // namespace

CQuendrikDlg::CQuendrikDlg(CAutoStart* autoStart) : CQuendrikDlg(autoStart, Options()) {}

CQuendrikDlg::CQuendrikDlg(CAutoStart* autoStart, Options options)
    : QDialog(nullptr, Qt::Window | Qt::FramelessWindowHint),
      autoStart_(autoStart),
      options_(options),
      canvas_(CSceneStage::MakeCanvas()),
      m_update(this, {options.updateDelayMs, options.freshnessCheckPeriod, options.transferTimings,
                      options.httpClient}) {
    schedule_ =
        std::make_unique<CAnimationSchedule>(stage_, canvas_,
                                             CAnimationSchedule::Hooks{
                                                 [this](int regionId) { ApplyWindowRegion(this, regionId); },
                                                 [this](const QRect& changed) { ShowCanvasPart(changed); },
                                                 [this] { return isMinimized(); },
                                             },
                                             options_.animation, this);
    connect(&m_update, &CDataUpdate::UpdateDue, this, &CQuendrikDlg::OnUpdateTimer);
    connect(&m_update, &CDataUpdate::DownloadStarted, this, &CQuendrikDlg::OnDownloadStarted);
    connect(&m_update, &CDataUpdate::DownloadEnded, this, &CQuendrikDlg::OnDownloadEnded);
    connect(&m_update, &CDataUpdate::DownloadFinished, this, &CQuendrikDlg::OnDownloadFinished);
    // A move the window manager reports (a drag it runs, a move of its own) is stored once the moves stop,
    // so an end without Close (a lost X connection) still finds the frog where the user put it.
    positionTimer_.setSingleShot(true);
    positionTimer_.setInterval(250);
    connect(&positionTimer_, &QTimer::timeout, this, &CQuendrikDlg::StorePosition);
    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::commitDataRequest, this,
                [this](QSessionManager&) { StoreSessionState(); });
        connect(qGuiApp, &QGuiApplication::aboutToQuit, this, &CQuendrikDlg::EndSession);
    }
    InitDialog();
}

CQuendrikDlg::~CQuendrikDlg() {
    StopTransfer();
}

void CQuendrikDlg::CreateControls() {
    setObjectName(QStringLiteral("102"));
    struct PictureButton {
        CBitmapButton** member;
        int id;
        const char* stem;
        int x, y;
    };
    const PictureButton buttons[] = {
        // The template's places (28, 187), (43, 184), (108, 173) in dialog units, as the artwork has them.
        {&m_cityButton, kCmdCityWeather, "stdw", 42, 304},
        {&m_optionsButton, kCmdOptions, "opt", 64, 299},
        {&m_exitButton, kCmdCancel, "ok", 162, 281},
    };
    for (const auto& b : buttons) {
        auto* button = new CBitmapButton(this);
        button->setObjectName(QString::number(b.id));
        button->setText(QString::fromLatin1(b.stem));
        button->move(b.x, b.y);
        button->resize(18, 20);
        const int command = b.id;
        connect(button, &QAbstractButton::clicked, this, [this, command] { OnCommand(command); });
        *b.member = button;
    }
    // The template's controls outside the visible area: get-new-data and web-link buttons and a status
    // line. Its link that holds the product address comes once the frog is on screen (WebLink).
    auto* getData = new QPushButton(QStringLiteral("Daten hohlen"), this);
    getData->setObjectName(QStringLiteral("1000"));
    getData->move(FromDialogUnits(261, 51));
    getData->setFocusPolicy(Qt::NoFocus);
    connect(getData, &QPushButton::clicked, this, [this] { OnCommand(kCmdGetNewData); });
    auto* webLink = new QPushButton(QStringLiteral("H&yperlink"), this);
    webLink->setObjectName(QStringLiteral("1021"));
    webLink->move(FromDialogUnits(268, 95));
    webLink->setFocusPolicy(Qt::NoFocus);
    connect(webLink, &QPushButton::clicked, this, [this] { OnCommand(kCmdWebSite); });
    auto* status = new QLabel(this);
    status->setTextFormat(Qt::PlainText);  // a static text: "<Status>" is no markup
    status->setText(QStringLiteral("<Status>"));
    status->setObjectName(QStringLiteral("1002"));
    status->move(FromDialogUnits(4, 234));
    status->setText(QString());
    for (QWidget* hidden :
         {static_cast<QWidget*>(getData), static_cast<QWidget*>(webLink), static_cast<QWidget*>(status)}) {
        hidden->hide();
    }
}

CHyperLink& CQuendrikDlg::WebLink() {
    // A focusable label lays out its text with the interface font when its window shows: made at start,
    // the hidden link would load the font database before the frog's first frame could go on screen.
    if (!m_link) {
        m_link = new CHyperLink(QString::fromLatin1(build_config::kProductUrl), this);
        m_link->setObjectName(QStringLiteral("1024"));
        m_link->move(FromDialogUnits(270, 119));
        m_link->hide();
        // Bound by hand, as a hidden link gets no show event. Binding also copies the text into
        // the address that GotoURL opens.
        m_link->PreSubclassWindow();
    }
    return *m_link;
}

void CQuendrikDlg::SetToolTips() {
    if (!tipStyle_) {
        tipStyle_ = new QuickTipStyle;
        tipStyle_->setParent(this);
        for (CBitmapButton* button : {m_cityButton, m_optionsButton, m_exitButton})
            button->setStyle(tipStyle_);
    }
    const CTranslator& t = Translator();
    m_cityButton->setToolTip(t.Translate(QStringLiteral("Städtewetter")));
    m_optionsButton->setToolTip(t.Translate(QStringLiteral("Optionen")));
    m_exitButton->setToolTip(t.Translate(QStringLiteral("Beenden")));
}

void CQuendrikDlg::InitDialog() {
    CreateControls();
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // The frog is rarely the active window; its button tips show anyway.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setMouseTracking(true);

    m_bTopMost = settings::ReadFlag(settings::kTopMost);
    setWindowFlag(Qt::WindowStaysOnTopHint, m_bTopMost);
    setFixedSize(kWindowSize);
    BuildScenes(stage_);
    InstallQtTranslations(CTranslator::CurrentLanguage());
    TranslateWindow(this);
    m_cityButton->AutoLoad(QStringLiteral("STDW"));
    m_optionsButton->AutoLoad(QStringLiteral("OPT"));
    m_exitButton->AutoLoad(QStringLiteral("OK"));
    SetToolTips();
    setWindowTitle(QStringLiteral("Plimbo 1.0"));
    m_popup = new CDataPopup(this);
    m_popup->forwardMouseMove = [this](QPoint point) { OnMouseMove(point); };
    m_update.StartTimers();
    m_bStaleAtStart = LoadCachedData();
    // With the outline of the first frame (how much of the frog a stored position leaves on a screen), and
    // before the outline makes the native window: moved once made and still unmapped, the window is mapped
    // where Qt's idea of its place is wrong, and a drag then starts from the wrong corner.
    const CScene* scene = stage_.CurrentScene();
    const CSceneFrame* frame = scene ? scene->CurrentFrame() : nullptr;
    RestoreWindowPosition(this, frame ? RegionOutline(frame->regionId) : QRegion());
    schedule_->ApplyCurrentRegion();
    // The native window exists now, with its final flags: its mouse moves come as motion hints.
    // Qt hears of a move that the hints left out only where it changes something: the hover, the cursor,
    // a picture button's tip. On the frog itself (above the lower strip with the buttons and the link) a
    // move changes nothing: the pointer moves there unheard.
    pointerMotion_ = new platform::PointerMotion(
        this,
        [this](QPoint from, QPoint to) {
            return IsOnFrog(this, from) != IsOnFrog(this, to) || IsOnLinkArea(from) != IsOnLinkArea(to) ||
                   childAt(from) != childAt(to) || childAt(to) != nullptr;
        },
        QRect(0, 0, CSceneStage::kCanvasSize.width(), kFrogLowestRow + 1));
}

bool CQuendrikDlg::LoadCachedData() {
    CCachedDataFile& cachedFile = m_update.CachedFile();
    m_bHaveData = false;
    cachedFile.SetLanguage(CTranslator::CurrentLanguage());
    if (cachedFile.Exists()) {
        m_bHaveData = true;
        m_dataStore.Load(cachedFile.ReadText());
        m_dataStore.ConvertCharacters();
        ShowCityData(-1);
        ShowWeatherScene(-1);
    }
    return !cachedFile.IsFresh();
}

// A cityId of -1 stands for the stored default city. With no default stored, or a city that the
// data lacks, the temperature and the popup stay as they are. The popup gets the default record
// whichever city is asked for.
void CQuendrikDlg::ShowCityData(int cityId) {
    const int id = cityId == -1 ? settings::ReadInt(settings::kDefaultCity) : cityId;
    if (id == -1) return;
    const int i = m_dataStore.FindLocationId(id);
    if (i == -1) return;
    stage_.SetTemperature(m_dataStore.GetTemperature(i));
    m_popup->ShowDefaultRecord(&m_dataStore);
    schedule_->RequestRender();
}

// Without the leading :: the name would resolve to this member, which does not take these
// arguments.
void CQuendrikDlg::ShowWeatherScene(int cityId) {
    ::ShowWeatherScene(stage_, m_dataStore, cityId);
    schedule_->RequestRender();
}

// Previews the city picked in the city dialog; OnCityWeather goes back to the default city when
// the dialog closes.
void CQuendrikDlg::OnShowCity(int cityId) {
    ShowWeatherScene(cityId);
    ShowCityData(cityId);
}

CBitmapButton* CQuendrikDlg::Button(int command) const {
    switch (command) {
        case kCmdCityWeather:
            return m_cityButton;
        case kCmdOptions:
            return m_optionsButton;
        case kCmdCancel:
            return m_exitButton;
        default:
            return nullptr;
    }
}

// --- painting ---

void CQuendrikDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (QWindow* native = windowHandle(); native && native != watchedNative_) {
        watchedNative_ = native;
        native->installEventFilter(this);
    }
    if (!m_bShownOnce) {
        m_bShownOnce = true;
        // The show event comes before the window is mapped: the first frame is drawn just after that,
        // while the X server maps it, and before its first paint at the latest.
        QMetaObject::invokeMethod(this, &CQuendrikDlg::RenderFirstFrame, Qt::QueuedConnection);
        QTimer::singleShot(1000, this, &CQuendrikDlg::FinishStart);  // should no paint come (minimised)
    }
}

void CQuendrikDlg::RenderFirstFrame() {
    // The queued call and paintEvent both come here; whichever is first draws, the other does
    // nothing.
    if (m_bFirstFrameDrawn) return;
    m_bFirstFrameDrawn = true;
    schedule_->Render(true);  // the whole background; starts the timers
}

void CQuendrikDlg::ShowCanvasPart(const QRect& changed) {
    // An animation frame goes straight to the X window (x11_blit.h), unless a child (a picture button, the
    // web link) lies over it or that is not possible here: then Qt repaints the part.
    bool underChild = false;
    for (const QObject* object : children()) {
        // Children that are windows themselves, such as dialogs, do not lie on this window's
        // surface and are skipped.
        const auto* child = qobject_cast<const QWidget*>(object);
        underChild = underChild || (child && !child->isWindow() && child->isVisible() &&
                                    child->geometry().intersects(changed));
    }
    // The direct copy is not even tried under a child, whose pixels it would overwrite. When Put
    // fails, update() brings the part through paintEvent.
    if (underChild || !blit_.Put(this, canvas_, changed)) update(changed);
}

bool CQuendrikDlg::eventFilter(QObject* watched, QEvent* event) {
    // Frames go past Qt's backing store (ShowCanvasPart), which so keeps an older picture; on an expose Qt
    // would put that back where a window lay over the frog. Marked dirty, the window is painted from the
    // canvas, the current frame, before Qt flushes it.
    if (watched == watchedNative_ && event->type() == QEvent::Expose && m_bFirstFrameDrawn) update();
    return QDialog::eventFilter(watched, event);
}

void CQuendrikDlg::paintEvent(QPaintEvent* event) {
    // Makes sure the canvas holds a frame before it is copied, should the paint overtake the
    // queued call.
    RenderFirstFrame();
    QPainter painter(this);
    // On a scaled screen the pictures are scaled smoothly; the outline (the mask) stays exact.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect rect = event->rect();
    // Source and target are the same rectangle: canvas and window share their coordinates, and
    // only the exposed part is copied.
    painter.drawImage(rect, canvas_, rect);
    // Several paints may queue this before it runs; FinishStart lets only the first through.
    if (!m_bStartFinished) QTimer::singleShot(0, this, &CQuendrikDlg::FinishStart);
}

void CQuendrikDlg::FinishStart() {
    // What the first frame does not need waits until it is on the screen: the task-bar icon. The hidden web
    // link measures its text, which loads the font stack: it comes when it is first used.
    if (m_bStartFinished) return;
    m_bStartFinished = true;
    setWindowIcon(ProgramIcon());
}

void CQuendrikDlg::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && m_bFirstFrameDrawn && !isMinimized())
        schedule_->Render(true);
}

// --- mouse and keyboard ---

void CQuendrikDlg::HidePopup() {
    // Makes the next move over the frog count as a new entry, which may show the popup again.
    m_bHoverInside = false;
    m_popup->hide();
}

void CQuendrikDlg::PlacePopup() {
    m_popup->PlaceBesideFrog();
    // Qt learns of a move the window manager ran (a drag) a little after its end, and the pointer may be
    // back on the frog before: the popup goes by where the server has the frog.
    if (const std::optional<QPoint> real = platform::ServerFramePosition(this)) {
        const QPoint lag = *real - frameGeometry().topLeft();
        if (!lag.isNull()) m_popup->move(m_popup->pos() + lag);
    }
}

void CQuendrikDlg::UpdateHover(QPoint point) {
    if (IsOnFrog(this, point)) {
        if (!m_bHoverInside) {
            if (!settings::ReadFlag(settings::kShowPopup)) {
                PlacePopup();
                m_popup->show();
            }
            m_bHoverInside = true;
        }
    } else if (m_bHoverInside) {
        HidePopup();
    }
}

void CQuendrikDlg::OnMouseMove(QPoint point) {
    // During a download m_bHaveData is false, and the hover state stays as it was.
    if (m_bHaveData) UpdateHover(point);
    const bool overLink = IsOnLinkArea(point);
    // Only a change reaches the X server: mouse moves come by the hundred.
    if (overLink != m_bOverLinkArea || !testAttribute(Qt::WA_SetCursor)) {
        setCursor(overLink ? CHyperLink::GetHandCursor() : QCursor(Qt::ArrowCursor));
    }
    m_bOverLinkArea = overLink;
    if (m_bDragging) m_bDragging = false;
}

void CQuendrikDlg::mouseMoveEvent(QMouseEvent* event) {
    if (manualDrag_ && (event->buttons() & Qt::LeftButton)) {
        // Returns before the hover and cursor work, which has no meaning while the window itself
        // moves.
        move(event->globalPosition().toPoint() - dragOffset_);
        return;
    }
    OnMouseMove(event->position().toPoint());
}

void CQuendrikDlg::leaveEvent(QEvent* event) {
    // Leaving the window ends the hover, as the pointer capture saw it.
    if (m_bHoverInside) HidePopup();
    QDialog::leaveEvent(event);
}

void CQuendrikDlg::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        HidePopup();
        // Relies on the area found by the last move, not on the press position. The press goes on
        // to start a move as well.
        if (m_bOverLinkArea) WebLink().GotoURL();
        m_bDragging = true;
        QWindow* window = windowHandle();
        if (!window || !window->startSystemMove()) {
            // No window manager to move us: follow the pointer while the button is held.
            manualDrag_ = true;
            // Pressed at (500, 400) with the window at (450, 300), the offset is (50, 100); a
            // pointer at (510, 405) then puts the window at (460, 305).
            dragOffset_ = event->globalPosition().toPoint() - pos();
        }
    } else if (event->button() == Qt::RightButton) {
        HidePopup();
        std::unique_ptr<QMenu> menu = CreateContextMenu();
        // A menu dismissed without a choice returns null. The chosen action belongs to the menu,
        // which therefore has to live until its command has been read.
        if (QAction* chosen = menu->exec(mapToGlobal(point))) OnCommand(chosen->data().toInt());
    }
}

void CQuendrikDlg::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_bDragging = false;
        if (manualDrag_) StorePosition();  // the drag ends here
        manualDrag_ = false;
    }
}

void CQuendrikDlg::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    // A popup that stayed up through a drag (shown as the press began it) follows the frog.
    if (m_popup && m_popup->isVisible()) PlacePopup();
    if (m_bShownOnce && !closing_) positionTimer_.start();
}

void CQuendrikDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            OnCommand(kCmdCancel);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            OnCommand(kCmdOk);
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

// --- commands ---

std::unique_ptr<QMenu> CQuendrikDlg::CreateContextMenu() {
    auto menu = std::make_unique<QMenu>();
    const CTranslator& t = Translator();
    auto add = [&](const char* key, int command) {
        // The keys hold umlauts in UTF-8, so a Latin-1 conversion would miss their translations.
        QAction* action = menu->addAction(t.Translate(QString::fromUtf8(key)));
        action->setData(command);
        return action;
    };
    add("Beenden", kCmdAppExit);
    menu->addSeparator();
    add("Neue Daten holen", kCmdGetNewData);
    // Greyed out without data, whereas the picture button stays usable and OnCityWeather then
    // explains or asks.
    add("Städtewetter...", kCmdCityWeather)->setEnabled(m_bHaveData);
    add("Optionen...", kCmdOptions);
    QAction* topMost = add("Immer im Vordergrund", kCmdTopMost);
    topMost->setCheckable(true);
    topMost->setChecked(m_bTopMost);
    add("Plimbo im Internet", kCmdWebSite);
    menu->addSeparator();
    add("Über Plimbo...", kCmdAbout);
    return menu;
}

void CQuendrikDlg::OnCommand(int command) {
    switch (command) {
        case kCmdOk:
            Close(QDialog::Accepted);
            break;
        case kCmdCancel:
        case kCmdAppExit:
            Close(QDialog::Rejected);
            break;
        case kCmdGetNewData:
            StartDownload();
            break;
        case kCmdCityWeather:
            OnCityWeather();
            break;
        case kCmdOptions:
            OnOptions();
            break;
        case kCmdTopMost:
            OnTopMost();
            break;
        case kCmdWebSite:
            WebLink().GotoURL();
            break;
        case kCmdAbout:
            OnAbout();
            break;
        default:
            break;
    }
}

void CQuendrikDlg::accept() {
    Close(QDialog::Accepted);
}
void CQuendrikDlg::reject() {
    Close(QDialog::Rejected);
}

int CQuendrikDlg::DoModal() {
    const int result = exec();
    if (!closing_) Close(QDialog::Rejected);  // the event loops were ended from outside
    return result;
}

void CQuendrikDlg::EndSession() {
    if (closing_) return;
    // The nested runs (a menu, the options, the city list, a box) end first, each as its Cancel would; then
    // the window's own run ends as Exit ends it.
    while (QWidget* popup = QApplication::activePopupWidget()) {
        if (!popup->close()) break;
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(window);
        if (dialog && dialog != this && dialog->isVisible()) dialog->reject();
    }
    Close(QDialog::Rejected);
}

void CQuendrikDlg::StoreSessionState() {
    StorePosition();
    if (autoStart_) autoStart_->StoreRunOnStartup();
}

void CQuendrikDlg::StorePosition() {
    positionTimer_.stop();
    // A default no screen coordinate can have tells an absent key from a stored one.
    constexpr int kAbsent = INT32_MIN;
    // The server's answer: the window manager's notice of a drag's end may still be on its way.
    const QPoint topLeft = platform::ServerFramePosition(this).value_or(frameGeometry().topLeft());
    if (settings::ReadInt(settings::kWndX, kAbsent) != topLeft.x() ||
        settings::ReadInt(settings::kWndY, kAbsent) != topLeft.y()) {
        SaveWindowPosition(topLeft);
    }
}

void CQuendrikDlg::Close(int result) {
    closing_ = true;
    StorePosition();
    HidePopup();
    StopTransfer();
    QDialog::done(result);
}

void CQuendrikDlg::OnTopMost() {
    const bool on = !m_bTopMost;
    if (QWindow* window = windowHandle()) {
        // Changing the flag on the native window keeps it mapped (QWidget::setWindowFlag would hide it).
        window->setFlag(Qt::WindowStaysOnTopHint, on);
    } else {
        // No native window exists yet, so there is nothing on screen that the call could hide.
        setWindowFlag(Qt::WindowStaysOnTopHint, on);
    }
    m_bTopMost = on;
    settings::WriteFlag(settings::kTopMost, m_bTopMost);
}

void CQuendrikDlg::OnAbout() {
    CAboutBox about(this);
    about.exec();
}

// --- downloads ---

void CQuendrikDlg::OnUpdateTimer() {
    if (!m_bHaveData || m_bStaleAtStart) StartDownload();
}

void CQuendrikDlg::OnDownloadStarted(bool quiet) {
    // A background check leaves the data it may replace on screen and usable until its text has arrived.
    if (quiet) return;
    m_bHaveData = false;
    stage_.SelectScene(scene_table::kFetchingScene);
    schedule_->RequestRender();
}

void CQuendrikDlg::OnDownloadEnded(const std::string& text, bool failed, bool quiet) {
    if (quiet && failed) return;  // what was shown stays
    m_dataStore.Load(text);
    m_dataStore.ConvertCharacters();
    ShowCityData(-1);
    ShowWeatherScene(-1);
    m_bHaveData = !failed;
    if (failed && m_update.CachedFile().Exists()) LoadCachedData();
}

void CQuendrikDlg::OnDownloadFinished(bool failed, bool quiet) {
    // The Yes to "fetch new data?" belongs to the user's own download: it ends with it, and a background
    // check never opens the dialog.
    if (quiet) return;
    if (failed) m_bOpenCityAfterDownload = false;
    if (m_bHaveData && m_bOpenCityAfterDownload) {
        m_bOpenCityAfterDownload = false;
        OnCityWeather();
    }
}

void CQuendrikDlg::OnCityWeather() {
    const CTranslator& t = Translator();
    if (m_bHaveData) {
        CStaedteWetterDlg dialog(this, &m_dataStore);
        connect(&dialog, &CStaedteWetterDlg::ShowCityRequested, this, &CQuendrikDlg::OnShowCity,
                Qt::DirectConnection);
        CServerPlaceFinder finder(CDataUpdate::DataFolderAddress(), ReadTransferSettings(),
                                  platform::DefaultHttpClient());
        dialog.SetPlaceFinder(&finder, DataFileLanguageColumn(CTranslator::CurrentLanguage()));
        dialog.exec();
        // The stored default city again: that also ends a preview.
        ShowCityData(-1);
        ShowWeatherScene(-1);
        // A place the user added is in the server's next data file: fetch it now.
        if (dialog.PlaceAdded()) StartDownload();
    } else if (m_update.m_bTransferRunning) {
        platform::ShowMessage(this, t.Translate(QStringLiteral("Plimbo holt gerade Daten...")),
                              t.Translate(QStringLiteral("Information")), platform::MessageButtons::Ok,
                              platform::MessageIcon::Information);
    } else if (AskForNewData()) {
        m_bOpenCityAfterDownload = true;
        if (!m_update.StartDownload()) m_bOpenCityAfterDownload = false;
    }
}

void CQuendrikDlg::OnOptions() {
    if (!autoStart_) {
        ownAutoStart_ = std::make_unique<CAutoStart>();
        ownAutoStart_->ReadRunOnStartup();
        autoStart_ = ownAutoStart_.get();
    }
    COptionenPropSheet sheet(*autoStart_, this);
    sheet.setWindowTitle(QStringLiteral("Optionen..."));
    // Automatic update on or off takes effect when it is applied (Apply, or OK below), not at the next start.
    connect(sheet.ApplyButton(), &QPushButton::clicked, &m_update, &CDataUpdate::ApplyAutomaticUpdate);
    const int before = CTranslator::CurrentLanguage();
    sheet.DoModal();
    m_update.ApplyAutomaticUpdate();
    const int after = CTranslator::CurrentLanguage();
    if (after != before) {
        InstallQtTranslations(after);
        SetToolTips();
        CCachedDataFile& cachedFile = m_update.CachedFile();
        cachedFile.SetLanguage(after);
        if (!cachedFile.IsFresh() && AskForNewData()) StartDownload();
        if (cachedFile.Exists()) LoadCachedData();
    }
    ShowCityData(-1);
}

bool CQuendrikDlg::AskForNewData() {
    if (closing_) return false;  // the run ends: no new question
    const CTranslator& t = Translator();
    return platform::ShowMessage(
               this,
               t.Translate(QStringLiteral("Es sind keine aktuellen Wetterdaten vorhanden.\n\n"
                                          "Soll Plimbo neue Wetterdaten aus dem Internet holen?")),
               t.Translate(QStringLiteral("Frage")), platform::MessageButtons::YesNo,
               platform::MessageIcon::Question) == platform::MessageAnswer::Yes;
}
