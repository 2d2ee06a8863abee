#pragma once

#include <QLabel>
#include <QPixmap>

namespace tessor {

// The product picture, drawn rather than shipped.
QPixmap productPicture(const QSize& size = QSize(480, 300));

// Borderless, always-on-top picture window, centred, captioned "欢迎使用" and the
// product title; a click closes and frees it.
class SplashWindow : public QLabel {
    Q_OBJECT
public:
    explicit SplashWindow(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace tessor
