#pragma once

#include <QHash>
#include <QWidget>

#include "client/shell/catalogue.h"

class QAction;
class QAbstractButton;

namespace tessor::client {

// The flow diagram of a page: a picture with buttons bound to the page's actions,
// placed on a grid and joined by arrows.
class FlowView : public QWidget {
    Q_OBJECT
public:
    FlowView(const PageDef& page, const QHash<QString, QAction*>& actions, QWidget* parent = nullptr);

    void setPicture(const QPixmap& picture);
    QAbstractButton* button(const QString& actionOrPlain) const { return buttons_.value(actionOrPlain); }
    QList<QAbstractButton*> buttons() const { return buttons_.values(); }

    static QString plainCaption(const QString& name);  // "@purchase" → ">>物料采购流程>>"

Q_SIGNALS:
    void plainButtonClicked(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    QSize minimumSizeHint() const override;

private:
    struct Place {
        int column;
        int row;
    };
    void place();
    QSize gridSize() const;

    QPixmap picture_;
    QHash<QString, QAbstractButton*> buttons_;
    QHash<QString, Place> places_;
    std::vector<FlowArrowDef> arrows_;
};

}  // namespace tessor::client
