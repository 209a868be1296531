// The frog window: a borderless window of 186 x 333 pixels, shaped to the outline of the frame on show,
// floating on the desktop (above all others when TopMost). It owns the scene stage and its schedule, the
// weather data store, the data update (mainwnd/data_update.h: the cached data file, the running download and
// the update timers), the data popup and the hidden product link, and offers the commands of its picture
// buttons and context menu. The program lives as long as it runs modally. User-interface thread.
#pragma once

#include <QDate>
#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <memory>

#include "app/quendrik_app.h"
#include "i18n/dialog_translator.h"
#include "mainwnd/data_update.h"
#include "platform/pointer_motion.h"
#include "platform/x11_blit.h"
#include "scene/animation_schedule.h"
#include "scene/scene_stage.h"
#include "settings/auto_start.h"
#include "weather/weather_data_store.h"

class CAutoStart;
class CBitmapButton;
class CDataPopup;
class CHyperLink;
class QMenu;

class CQuendrikDlg : public QDialog, public CDialogTranslator, public CQuendrikApp::MainWindow {
    Q_OBJECT
public:
    /// Command ids of the buttons and the context menu.
    enum Command : int {
        kCmdOk = 1,
        kCmdCancel = 2,
        kCmdGetNewData = 1000,
        kCmdCityWeather = 1007,
        kCmdOptions = 1019,
        kCmdWebSite = 1021,
        kCmdTopMost = 125,
        kCmdAbout = 57664,
        kCmdAppExit = 57665,
    };
    static constexpr QSize kWindowSize{186, 333};

    struct Options {
        /// Delay of the one-shot automatic update after start-up (TIMER_UPDATE).
        int updateDelayMs = 30000;
        CAnimationSchedule::Options animation;
        /// How often a running frog with automatic update on checks that its data is still from today.
        std::chrono::milliseconds freshnessCheckPeriod{std::chrono::hours(1)};
        /// Time limits of the downloads.
        CTransferTimings transferTimings;
        /// The HTTP client of the downloads (not owned); null: the program's.
        platform::HttpClient* httpClient = nullptr;
    };

    /// Builds and initialises the window (hidden): scenes, texts, buttons, tooltips, the popup, the update
    /// timer, the cached data and the outline. `autoStart` is the application object (for the options).
    explicit CQuendrikDlg(CAutoStart* autoStart = nullptr);
    CQuendrikDlg(CAutoStart* autoStart, Options options);
    ~CQuendrikDlg() override;

    /// Runs the window modally until it closes; a run that ends otherwise (the application quits) still
    /// stores what the window keeps.
    int DoModal() override;
    /// Closes the open dialogs, boxes and menus of the window, then the window itself the way Exit does.
    void EndSession() override;
    /// Stores what must survive the session at once: the position and the run-on-startup flag (the session
    /// manager asks for it before the session ends).
    void StoreSessionState();
    /// The timer that stores the position a little after the window last moved.
    QTimer& PositionTimer() { return positionTimer_; }

    /// Loads the cached file of the current language into the store and shows the default city; true when
    /// that file is missing or not from today.
    bool LoadCachedData();
    /// Thermometer and popup for city `cityId` (-1: the default city); the popup always shows the default
    /// city's record.
    void ShowCityData(int cityId);
    /// The scene of city `cityId`'s weather (-1: the default city).
    void ShowWeatherScene(int cityId);
    /// The city weather dialog's preview: that city's scene and thermometer; nothing is stored.
    void OnShowCity(int cityId);

    /// Runs a command of the buttons or the menu.
    void OnCommand(int command);
    /// The context menu as a right click at `point` builds it (texts in the current language, states).
    std::unique_ptr<QMenu> CreateContextMenu();

    // What the window shows and holds (for the commands of the other subsystems and for tests).
    const QImage& Canvas() const { return canvas_; }
    CSceneStage& Stage() { return stage_; }
    CAnimationSchedule& Schedule() { return *schedule_; }
    CMacRomanWeatherStore& DataStore() { return m_dataStore; }
    CCachedDataFile& CachedFile() { return m_update.CachedFile(); }
    CDataPopup* Popup() const { return m_popup; }
    /// The hidden link that holds the product address; made on first use.
    CHyperLink& WebLink();
    CBitmapButton* Button(int command) const;
    QTimer& UpdateTimer() { return m_update.UpdateTimer(); }
    QTimer& FreshnessTimer() { return m_update.FreshnessTimer(); }
    CDataUpdate& DataUpdate() { return m_update; }

    /// The get-new-data command: fetches the data file of the current language from the data server on a
    /// worker thread (nothing while a download runs); scene 36 shows meanwhile. `quiet`: a background fetch
    /// whose failure shows at most one message a day and no beep; the data shown stays on screen and in use
    /// until the new data has arrived, and a failure keeps it.
    void StartDownload(bool quiet = false) { m_update.StartDownload(quiet); }
    /// The address of a language's data file: DataServer/BaseURL when set, else the build's address.
    static std::string DataFileAddress(int language) { return CDataUpdate::DataFileAddress(language); }
    /// Whether a download's worker is alive.
    bool TransferRunning() const { return m_update.TransferRunning(); }

    bool m_bStaleAtStart = false;
    bool m_bTopMost = true;
    bool m_bOpenCityAfterDownload = false;
    bool m_bOverLinkArea = false;
    bool m_bHoverInside = false;
    bool m_bDragging = false;
    bool m_bHaveData = false;

    /// The mouse moved to `point` (window coordinates): hover popup, link cursor, end of a drag.
    void OnMouseMove(QPoint point);

public slots:
    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void InitDialog();
    void CreateControls();
    void SetToolTips();
    void UpdateHover(QPoint point);
    /// The popup beside the frog, from the frog's place on the server.
    void PlacePopup();
    void HidePopup();
    /// TIMER_UPDATE ran out: the get-new-data command when there is no data or it was stale at start.
    void OnUpdateTimer();
    void OnTopMost();
    void OnCityWeather();
    void OnOptions();
    void OnAbout();
    /// The window's part of a download: scene 36 at the start, the received text at the end, the city dialog
    /// after a Yes.
    void OnDownloadStarted(bool quiet);
    void OnDownloadEnded(const std::string& text, bool failed, bool quiet);
    void OnDownloadFinished(bool failed, bool quiet);
    /// Stops a running download for good (closing, destruction).
    void StopTransfer() { m_update.StopTransfer(); }
    /// The question whether to fetch missing data; true on Yes.
    bool AskForNewData();
    /// Leaves the modal run with `result` after storing the position.
    void Close(int result);
    /// Stores the position unless it is stored already.
    void StorePosition();
    /// Puts the part of the canvas a frame changed on the screen.
    void ShowCanvasPart(const QRect& changed);
    /// Draws the first frame, once.
    void RenderFirstFrame();
    /// The start-up steps the first frame does not need; runs once, after the first paint.
    void FinishStart();

    CAutoStart* autoStart_;
    std::unique_ptr<CAutoStart> ownAutoStart_;  // stands in when no application object was given
    Options options_;
    QImage canvas_;
    platform::X11Blit blit_;
    CSceneStage stage_;
    std::unique_ptr<CAnimationSchedule> schedule_;
    CMacRomanWeatherStore m_dataStore;
    CDataUpdate m_update;  // the cached file, the download and its timers; stops the download when it goes
    // Child widgets (owned by the window).
    CDataPopup* m_popup = nullptr;
    CHyperLink* m_link = nullptr;
    CBitmapButton* m_cityButton = nullptr;
    CBitmapButton* m_optionsButton = nullptr;
    CBitmapButton* m_exitButton = nullptr;
    QStyle* tipStyle_ = nullptr;                        // a child of the window; the picture buttons' style
    platform::PointerMotion* pointerMotion_ = nullptr;  // a child of the window: its motion hints
    bool m_bShownOnce = false;
    bool m_bFirstFrameDrawn = false;
    bool m_bStartFinished = false;
    bool manualDrag_ = false;
    QPoint dragOffset_;
    bool closing_ = false;              // Close ran: the run ends
    QTimer positionTimer_;              // single shot: a move the window manager reported, to be stored
    QObject* watchedNative_ = nullptr;  // the native window whose exposes are watched
};
