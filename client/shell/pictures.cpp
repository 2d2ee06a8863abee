/*
 * Draws the program's pictures and icons with QPainter and finds picture files on disk.
 * drawPicture draws the four background pictures, writePictures saves them as BMP files, and
 * loadPicture reads them back from pictureDir. pictureDir is the folder set by setPictureDir, or
 * else the program's own folder. Module and function icons are 64-pixel glyphs coloured by module,
 * and PictureBackground stretches a pixmap over its widget.
 */
#include "client/shell/pictures.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace tessor::client {

namespace {

// Holds the folder given to setPictureDir; an empty value means none was set.
QString& dirSetting() {
    static QString d;
    return d;
}

const QColor kNavy(0x1f, 0x4e, 0x79);
const QColor kBlue(0x3a, 0x8d, 0xc8);

// faint diagonal threads, as in woven cloth
void weave(QPainter& p, const QRect& r, const QColor& colour, int step, int width) {
    p.save();
    p.setClipRect(r);
    p.setPen(QPen(colour, width));
    // Each thread is a 45-degree line from the bottom edge to the top edge, and starting at x =
    // −height lets the lines reach the left corner too. Coordinates start at the painter's origin,
    // which matches r because each call passes an image rect at (0, 0).
    for (int x = -r.height(); x < r.width(); x += step) p.drawLine(x, r.height(), x + r.height(), 0);
    p.restore();
}

QImage mainTop() {
    // The full-rect gradient fill gives every pixel a value, since a new QImage's pixels are not
    // initialised.
    QImage img(1000, 90, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, img.width(), 0);
    g.setColorAt(0, kNavy);
    g.setColorAt(1, kBlue);
    p.fillRect(img.rect(), g);
    weave(p, img.rect(), QColor(255, 255, 255, 28), 24, 5);
    // a spool of thread
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 220));
    p.drawRoundedRect(QRectF(24, 18, 14, 54), 4, 4);
    p.drawRoundedRect(QRectF(74, 18, 14, 54), 4, 4);
    p.setBrush(QColor(0xf2, 0xb1, 0x34));
    p.drawRect(QRectF(38, 26, 36, 38));
    p.setPen(QPen(QColor(0xc9, 0x86, 0x12), 2));
    for (int y = 30; y < 62; y += 6) p.drawLine(38, y, 74, y + 3);
    p.setPen(Qt::white);
    QFont f(QStringLiteral("WenQuanYi Micro Hei"));
    f.setPixelSize(34);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(110, 0, 400, 90), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Tessor"));
    return img;
}

QImage mainGroup() {
    QImage img(1000, 620, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, img.height());
    g.setColorAt(0, QColor(0xf4, 0xf8, 0xfc));
    g.setColorAt(1, QColor(0xdc, 0xe8, 0xf3));
    p.fillRect(img.rect(), g);
    weave(p, img.rect(), QColor(0x1f, 0x4e, 0x79, 14), 32, 8);
    return img;
}

QImage moduleLeft() {
    QImage img(180, 620, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, img.height());
    g.setColorAt(0, kNavy);
    g.setColorAt(1, QColor(0x16, 0x36, 0x55));
    p.fillRect(img.rect(), g);
    weave(p, img.rect(), QColor(255, 255, 255, 18), 22, 4);
    return img;
}

QImage moduleRight() {
    QImage img(820, 620, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, img.width(), img.height());
    g.setColorAt(0, QColor(0xfb, 0xfc, 0xfe));
    g.setColorAt(1, QColor(0xe6, 0xee, 0xf6));
    p.fillRect(img.rect(), g);
    weave(p, img.rect(), QColor(0x1f, 0x4e, 0x79, 10), 40, 10);
    return img;
}

// Draws a 64×64 transparent pixmap: a 56-pixel shape set 4 pixels in, shaded from lighter at the
// top to darker at the bottom, with the text centred in white.
QPixmap glyph(const QColor& colour, const QString& text, bool round) {
    QPixmap pm(64, 64);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 64);
    g.setColorAt(0, colour.lighter(125));
    g.setColorAt(1, colour.darker(110));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    if (round)
        p.drawEllipse(QRectF(4, 4, 56, 56));
    else
        p.drawRoundedRect(QRectF(4, 4, 56, 56), 12, 12);
    p.setPen(Qt::white);
    QFont f(QStringLiteral("WenQuanYi Micro Hei"));
    f.setPixelSize(30);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, 64, 62), Qt::AlignCenter, text);
    return pm;
}

}  // namespace

QStringList pictureFiles() {
    return {QStringLiteral("MainTop.Bmp"), QStringLiteral("MainGroup.Bmp"), QStringLiteral("ModuleLeft.Bmp"),
            QStringLiteral("ModuleRight.Bmp")};
}

QString pictureDir() {
    return dirSetting().isEmpty() ? QCoreApplication::applicationDirPath() : dirSetting();
}

void setPictureDir(const QString& dir) { dirSetting() = dir; }

bool loadPicture(const QString& fileName, QPixmap* picture, QString* error) {
    // The path is built on each call, so a setPictureDir before loading takes effect at once.
    const QString path = QDir(pictureDir()).filePath(fileName);
    QImageReader reader(path);
    const QImage img = reader.read();
    if (img.isNull()) {
        // The message tells a missing file apart from one that exists but cannot be decoded.
        // picture is written without a check, so it must not be null; error may be null.
        if (error) {
            *error = QFileInfo::exists(path) ? QStringLiteral("无法读取图片文件 \"%1\"。").arg(path)
                                             : QStringLiteral("找不到图片文件 \"%1\"。").arg(path);
        }
        *picture = QPixmap();
        return false;
    }
    *picture = QPixmap::fromImage(img);
    return true;
}

QImage drawPicture(const QString& fileName) {
    if (fileName == QLatin1String("MainTop.Bmp")) return mainTop();
    if (fileName == QLatin1String("MainGroup.Bmp")) return mainGroup();
    if (fileName == QLatin1String("ModuleLeft.Bmp")) return moduleLeft();
    if (fileName == QLatin1String("ModuleRight.Bmp")) return moduleRight();
    // An unknown name gives a null image, which writePictures would then fail to save.
    return {};
}

bool writePictures(const QString& dir, QString* error) {
    QDir().mkpath(dir);
    for (const QString& name : pictureFiles()) {
        const QString path = QDir(dir).filePath(name);
        // Stops at the first file that cannot be saved and leaves the earlier ones written; a
        // failed mkpath shows up here as a save failure.
        if (!drawPicture(name).save(path, "BMP")) {
            if (error) *error = QStringLiteral("cannot write %1").arg(path);
            return false;
        }
    }
    return true;
}

void useChineseFont() {
    const QString chinese = QStringLiteral("WenQuanYi Micro Hei");
    if (!QFontDatabase::families().contains(chinese)) return;
    QFont f(chinese);
    // Keeps the current application font's point size and changes only the family.
    f.setPointSizeF(QApplication::font().pointSizeF());
    QApplication::setFont(f);
}

QColor moduleColour(int moduleId) {
    static const QColor colours[] = {
        QColor(0x55, 0x6b, 0x82), QColor(0xd9, 0x53, 0x4f), QColor(0x2e, 0x8b, 0x57), QColor(0x8e, 0x6c, 0x3a),
        QColor(0x33, 0x7a, 0xb7), QColor(0x7b, 0x52, 0xab), QColor(0x1f, 0x8a, 0x8a), QColor(0xe0, 0x8e, 0x0b),
        QColor(0xb8, 0x86, 0x0b), QColor(0x5b, 0x7d, 0xb1), QColor(0xa0, 0x40, 0x6a), QColor(0xc0, 0x39, 0x2b)};
    // IDs outside 1…12 fall back to module 1's colour, which keeps the index within the 12
    // entries.
    return colours[(moduleId >= 1 && moduleId <= 12 ? moduleId : 1) - 1];
}

QIcon moduleIcon(int moduleId) {
    static const char* const marks[] = {"系", "销", "采", "库", "流", "料", "计", "产", "财", "表", "查", "警"};
    return QIcon(glyph(moduleColour(moduleId), QString::fromUtf8(marks[(moduleId >= 1 && moduleId <= 12 ? moduleId : 1) - 1]),
                       false));
}

QIcon functionIcon(int moduleId, int tag, const QString& caption) {
    const QColor base = moduleColour(moduleId);
    // Brightness steps with the tag. Module 2's red has value 217, so tag 0 gives 241, tag 3 gives
    // 205, and tag 5 repeats tag 0. Results are clamped to 60–255.
    const QColor c = QColor::fromHsv(base.hsvHue(), base.hsvSaturation(), std::clamp(base.value() - 12 * (tag % 5) + 24, 60, 255));
    // Only the caption's first character is drawn; an empty caption gives a plain disc.
    return QIcon(glyph(c, caption.left(1), true));
}

void PictureBackground::setPicture(const QPixmap& picture) {
    picture_ = picture;
    update();
}

void PictureBackground::paintEvent(QPaintEvent*) {
    if (picture_.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(rect(), picture_);
}

}  // namespace tessor::client
