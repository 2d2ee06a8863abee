#pragma once

#include <QGridLayout>

class QLabel;

namespace tessor::ui {

// Read-only values beside their captions, `perRow` pairs to a row; the last value column
// takes the spare width.
class ValueGrid : public QGridLayout {
public:
    ValueGrid(QWidget* parent, int perRow);

    // A value label at least 120 wide whose text can be selected; framed like an edit.
    QLabel* addValue(const QString& caption, bool framed = false);
    void addLayout(const QString& caption, QLayout* layout);  // in the next place

private:
    void addCaption(const QString& caption, int* row, int* column);

    QWidget* parent_;
    int perRow_;
    int count_ = 0;
};

}  // namespace tessor::ui
