// A label that is a link: drawn in link colours with an underlined font, a hand cursor, a tooltip with its
// address, and opening the address in the browser (on its own thread) when clicked or when Space is pressed
// while it has the focus. A text link shows its text; a picture link (SetPicture) shows only its picture.
// Owned by its dialog as a Qt child; user-interface thread.
//
// Binding: a dialog creates the label with its template text and geometry and calls PreSubclassWindow()
// once it is laid out (the first show does it otherwise). Before that, SetURL only stores the address.
#pragma once

#include <QCursor>
#include <QFont>
#include <QLabel>
#include <QPixmap>

class CHyperLink : public QLabel {
    Q_OBJECT

public:
    /// Style bits.
    static constexpr unsigned kUnderline = 0x01;
    static constexpr unsigned kAutoSize = 0x04;
    static constexpr unsigned kFocusOnClick = 0x10;

    /// Link colours: RGB(0, 0, 255), and RGB(0, 128, 128) while active (pressed or focused).
    static QColor LinkColour();
    static QColor ActiveColour();

    explicit CHyperLink(QWidget* parent = nullptr);
    CHyperLink(const QString& text, QWidget* parent);
    ~CHyperLink() override;

    /// Stores `url` and returns the previous address; once bound, also re-sizes the link (auto-size) and
    /// puts the address into the tooltip.
    QString SetURL(const QString& url);
    QString GetURL() const { return m_strURL; }

    /// Makes this a picture link showing `picture` (a null picture shows nothing but keeps the place
    /// clickable). The label's text, if any, is never drawn.
    void SetPicture(const QPixmap& picture);

    /// Opens the address on a new CHyperLinkThread; returns at once.
    void GotoURL();

    /// Auto-size: shrinks the link to its text (a picture link: to its picture), keeping its left edge, its
    /// right edge (right-aligned) or its centre (centred); vertically centred links stay centred, others keep
    /// their top. Inside a layout the size is fixed and the layout's alignment places it.
    void PositionWindow();

    /// The binding step: an empty address becomes the text, an empty text the address; the underlined link
    /// font; PositionWindow; the tooltip. Runs once.
    void PreSubclassWindow();
    bool IsBound() const { return m_bBound; }

    /// The cursor shown over links (and over the frog window's web-link area).
    static QCursor GetHandCursor();

    bool IsActive() const { return m_bActive; }
    bool IsHover() const { return m_bHover; }
    unsigned Style() const { return m_nStyle; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Init();
    void ApplyColour();

    bool m_bActive = false;
    bool m_bHover = false;
    unsigned m_nStyle = kUnderline | kAutoSize | kFocusOnClick;
    QString m_strURL;
    bool m_bBound = false;
    bool m_bPicture = false;
    QPixmap m_picture;
};
