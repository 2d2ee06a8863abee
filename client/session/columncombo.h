#pragma once

#include <QComboBox>

class QStandardItemModel;

namespace tessor::client {

// A drop-down list whose pop-up shows several columns; its text is the first column.
// It drops down by itself when entered from the keyboard.
class ColumnCombo : public QComboBox {
    Q_OBJECT
public:
    explicit ColumnCombo(QWidget* parent = nullptr);

    // Column heads with their widths in characters.
    void setColumns(const QStringList& heads, const QList<int>& widthsInChars);
    void clearRows();
    void addRow(const QStringList& cells, const QVariant& key);
    QVariant keyAt(int index) const { return itemData(index); }
    int findKey(const QVariant& key) const { return findData(key); }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showPopup() override;

Q_SIGNALS:
    void enterPressed();

private:
    QStandardItemModel* model_;
    QList<int> widths_;
};

}  // namespace tessor::client
