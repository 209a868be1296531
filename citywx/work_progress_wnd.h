// CWorkProgressWnd: a small top-most window showing how far a long piece of work on the user-interface
// thread has come (the percentage in its caption, one message line, a bar), which keeps the application
// responsive by processing pending events between steps and can be cancelled with Escape. It remembers its
// screen position in Settings/X, Y. Whoever runs the work owns it (usually on the stack) and must test
// IsCancelled itself. It is a dialog-type window that draws its caption itself, so that no window manager
// gives it a close, minimise or maximise button. User-interface thread only.
#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;

class CWorkProgressWnd final : public QWidget {
    Q_OBJECT

public:
    /// Creates the window and shows it at once (without activating it), at the remembered position or
    /// centred (over `owner` when that is visible). `owner` may be null; the window stays above it.
    CWorkProgressWnd(QWidget* owner, const QString& title, bool smooth = false);
    /// Stores the position (when remembering it).
    ~CWorkProgressWnd() override;

    /// Sets the bar's range and the step of Step.
    void SetRange(int lower, int upper, int step = 1);
    /// Shows `text` in the message line, cut to 511 characters. The text is shown as it is, never used as a
    /// format.
    void SetMessage(const QString& text);
    /// Shows the window if hidden and advances the position by the step; returns the previous position.
    int Step();
    /// Shows the window if hidden and moves the bar to `position`; the caption shows the whole percent
    /// ("<title> [37%]") once it changes. Returns the previous bar position.
    int SetPosition(int position);
    /// Processes the events waiting for the application. With `cancelOnEscape`, an Escape key press among
    /// them cancels the window (the key is then handled as usual). A quit request among them is handed on:
    /// it reaches the application's event loop once the work returns to it. Does nothing once cancelled.
    void PumpPendingMessages(bool cancelOnEscape = true);
    /// Cancelled for good: hides the window and brings the main window to the front.
    void Cancel();

    bool IsCancelled() const { return m_bCancelled; }
    /// Whether a quit request arrived while pumping.
    bool QuitRequested() const { return m_bQuitRequested; }
    void SetRememberPosition(bool on) { m_bRememberPosition = on; }
    QString MessageText() const;
    int BarPosition() const { return m_nBarPosition; }

    /// The percent SetPosition shows: position * 100 / (upper - lower), 0 when upper <= lower.
    static int PercentOf(int position, int lower, int upper);
    /// Where the window goes: the stored corner when it is stored (neither coordinate negative) and a window
    /// of `size` there overlaps one of `screens`; otherwise centred over `owner` (when given) or `primary`.
    static QPoint ChoosePosition(int storedX, int storedY, const QSize& size, const QList<QRect>& screens,
                                 const QRect& primary, const QRect* owner);

    /// The client area (message line and bar), below the caption the window draws itself.
    QWidget* ClientArea() const { return client_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void SizeWindow(int lines, int messageWidth);
    void PlaceWindow();
    void ShowWindow();
    void HideWindow();

    QWidget* caption_;   // child of this window
    QWidget* client_;    // child of this window
    QLabel* message_;    // id 11; child of the client area
    QProgressBar* bar_;  // id 12; child of the client area
    QPointer<QWidget> owner_;
    QString m_strTitle;
    bool m_bCancelled = false;
    bool m_bRememberPosition = true;
    bool m_bPumping = false;
    bool m_bCancelOnEscape = false;
    bool m_bQuitInPump = false;
    bool m_bQuitRequested = false;
    int m_nPosition = 0;
    int m_nBarPosition = 0;
    int m_nLastPercent = 0;
    int m_nStep = 1;
    int m_nLower = 0;
    int m_nUpper = 100;
};
