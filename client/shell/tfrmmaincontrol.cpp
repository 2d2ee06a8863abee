/*
 * Builds the launcher page, which cannot be closed. A fixed-height top band shows the trade and
 * edition labels. A picture body holds one tool button per module action passed in, laid out four
 * to a row. Each button takes its action as the default action, so its caption, icon and enabled
 * state follow the main window's action. The background pictures load last, and any failures are
 * reported together in one error box.
 */
#include "client/shell/tfrmmaincontrol.h"

#include <QAction>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/shell/pictures.h"
#include "widgets/msgbox.h"

namespace tessor::client {

QString TfrmMainControl::editionText() { return QStringLiteral(" 标准版 0.1"); }

TfrmMainControl::TfrmMainControl(QWidget* owner, const QList<QAction*>& moduleActions) : TfrmMDIBase(owner, 0) {
    setObjectName(QStringLiteral("TfrmMainControl"));
    setWindowTitle(QStringLiteral("主控制台"));

    top_ = new PictureBackground(this);
    top_->setFixedHeight(90);
    auto* band = new QHBoxLayout(top_);
    band->setContentsMargins(24, 8, 32, 8);
    // The stretch before the label column pushes the trade and edition labels to the right end of
    // the band.
    band->addStretch();
    auto* info = new QVBoxLayout;
    const QString style = QStringLiteral("color: white; font-size: 15px;");
    auto* trade = new QLabel(QStringLiteral("行业：") + QStringLiteral(" 纺织,成衣"), top_);
    auto* edition = new QLabel(QStringLiteral("版本：") + editionText(), top_);
    for (QLabel* l : {trade, edition}) {
        l->setStyleSheet(style);
        info->addWidget(l);
    }
    band->addLayout(info);

    body_ = new PictureBackground(this);
    auto* grid = new QGridLayout(body_);
    grid->setContentsMargins(40, 30, 40, 30);
    grid->setHorizontalSpacing(36);
    grid->setVerticalSpacing(28);
    int i = 0;
    for (QAction* a : moduleActions) {
        auto* b = new QToolButton(body_);
        b->setDefaultAction(a);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setIconSize(QSize(56, 56));
        b->setFixedSize(132, 104);
        b->setStyleSheet(QStringLiteral("QToolButton { font-size: 15px; }"));
        buttons_ << b;
        // Row and column are offset by one so the stretched row 0, row 4, column 0 and column 5
        // centre the buttons. For example, the sixth action (i = 5) lands at row 2, column 2, and
        // twelve actions fill rows 1 to 3.
        grid->addWidget(b, i / 4 + 1, i % 4 + 1, Qt::AlignCenter);
        ++i;
    }
    grid->setRowStretch(0, 1);
    grid->setRowStretch(4, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(5, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top_);
    layout->addWidget(body_, 1);

    QStringList missing;
    QPixmap pm;
    QString error;
    if (!loadPicture(QStringLiteral("MainTop.Bmp"), &pm, &error)) missing << error;
    top_->setPicture(pm);
    // Without the top picture the band gets a solid background, so the white labels still have a
    // dark backdrop.
    if (pm.isNull()) top_->setStyleSheet(QStringLiteral("background: #1f4e79;"));
    // `error` is reused, but each failed load appends its own message before the next load runs.
    if (!loadPicture(QStringLiteral("MainGroup.Bmp"), &pm, &error)) missing << error;
    body_->setPicture(pm);
    if (!missing.isEmpty()) msg::error(this, missing.join(u'\n'));
}

// Every close request is ignored, so the launcher stays in the multiple-document area for the
// whole run.
void TfrmMainControl::closeEvent(QCloseEvent* event) { event->ignore(); }

}  // namespace tessor::client
