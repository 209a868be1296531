// A picture button of the frog window: it shows the bitmap "<stem>U" when up and "<stem>D" while pressed,
// and takes the size of its bitmap. Owned by its parent widget; user-interface thread.
#pragma once

#include <QAbstractButton>
#include <QPixmap>

class CBitmapButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CBitmapButton(QWidget* parent = nullptr);

    /// Loads the bitmaps of `stem` (":/res/bitmap/<stem>U" and "...D") and sizes the button to them.
    /// False when the up picture is missing; the button then keeps its size and draws nothing.
    bool AutoLoad(const QString& stem);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap up_;
    QPixmap down_;
};
