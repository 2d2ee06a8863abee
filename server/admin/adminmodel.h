#pragma once

#include <QAbstractTableModel>
#include <array>

namespace tessor {
class Connection;
}

namespace tessor::server {

// The administrators (tSystemManager) with one row at a time in editing: cells are
// editable only while their row is being edited or added, and only "保存" writes.
class AdminModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Code, Name, OpeA, OpeB, OpeC, OpeD, OpeE, OpeF, ColumnCount };
    enum State { Browse, Edit, Insert };

    struct Row {
        int id = 0;
        QString code;
        QString name;
        std::array<bool, 6> rights{};
    };

    explicit AdminModel(Connection& connection, QObject* parent = nullptr);

    void load();  // throws DbError
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    State state() const { return state_; }
    int editingRow() const { return editing_; }
    const Row& row(int r) const { return rows_[r]; }

    int append();         // a new row, being added
    bool edit(int row);
    void post();          // throws DbError; the row stays in editing then
    void cancel();
    void remove(int row);  // throws DbError

Q_SIGNALS:
    void stateChanged();

private:
    void setState(State s, int row);

    Connection& c_;
    QList<Row> rows_;
    State state_ = Browse;
    int editing_ = -1;
    Row saved_;
};

}  // namespace tessor::server
