#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace tessor::client {

// The picture files of the launcher and the module pages, beside the program.
QStringList pictureFiles();  // "MainTop.Bmp", "MainGroup.Bmp", "ModuleLeft.Bmp", "ModuleRight.Bmp"
QString pictureDir();        // the program's folder unless set
void setPictureDir(const QString& dir);
// Loads a picture file; false with a readable error text when it is missing or unreadable.
bool loadPicture(const QString& fileName, QPixmap* picture, QString* error);

// Our drawings of the four pictures, and writing them as files (done by the build).
QImage drawPicture(const QString& fileName);
bool writePictures(const QString& dir, QString* error = nullptr);

// Makes "WenQuanYi Micro Hei" the application font when it is installed, so the
// Chinese texts render on a bare machine.
void useChineseFont();

// Button pictures, drawn.
QIcon moduleIcon(int moduleId);
QIcon functionIcon(int moduleId, int tag, const QString& caption);
QColor moduleColour(int moduleId);

// A widget painting a picture stretched over itself (nothing when the picture is null).
class PictureBackground : public QWidget {
    Q_OBJECT
public:
    explicit PictureBackground(QWidget* parent = nullptr) : QWidget(parent) {}
    void setPicture(const QPixmap& picture);
    const QPixmap& picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap picture_;
};

}  // namespace tessor::client
