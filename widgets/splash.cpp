/*
 * Draws the product picture in code and shows it as a frameless splash window. productPicture
 * paints a blue diagonal gradient, faint diagonal stripes, the product title and a smaller
 * "Tessor" line. SplashWindow displays that picture at its default size, centres itself and
 * deletes itself when clicked.
 */
#include "widgets/splash.h"

#include <QLinearGradient>
#include <QPainter>

#include "protocol/product.h"
#include "widgets/enterfocus.h"

namespace tessor {

QPixmap productPicture(const QSize& size) {
    QPixmap pm(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor(0x1f, 0x4e, 0x79));
    g.setColorAt(1, QColor(0x3a, 0x8d, 0xc8));
    p.fillRect(pm.rect(), g);
    // a few woven threads
    p.setPen(QPen(QColor(255, 255, 255, 40), 6));
    // Starting at minus the height makes the 45-degree stripes, each rising one height over one
    // height and spaced 28 pixels apart, cover the lower-left corner too.
    for (int x = -size.height(); x < size.width(); x += 28) p.drawLine(x, size.height(), x + size.height(), 0);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(size.height() / 8);
    f.setBold(true);
    p.setFont(f);
    // The title is centred and wrapped within 20-pixel side margins, above the bottom sixth of the
    // picture.
    p.drawText(pm.rect().adjusted(20, 0, -20, -size.height() / 6), Qt::AlignCenter | Qt::TextWordWrap, productTitle());
    f.setPixelSize(size.height() / 16);
    f.setBold(false);
    p.setFont(f);
    p.drawText(pm.rect().adjusted(20, size.height() / 3, -20, 0), Qt::AlignCenter, QStringLiteral("Tessor"));
    return pm;
}

SplashWindow::SplashWindow(QWidget* parent) : QLabel(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    // With this attribute, close() in mousePressEvent also deletes the window.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("欢迎使用") + productTitle());
    setPixmap(productPicture());
    adjustSize();
    centreOnScreen(this);
}

void SplashWindow::mousePressEvent(QMouseEvent*) { close(); }

}  // namespace tessor
