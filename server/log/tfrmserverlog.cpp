/*
 * Lists the tLog sessions begun on one chosen day in a read-only table and prints them. LogModel
 * holds a ResultTable and shows seven fixed columns, formatting the two time columns.
 * TfrmServerLog fills it through query() and hands the same rows to the print preview. print()
 * does nothing until a query has succeeded.
 */
#include "server/log/tfrmserverlog.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "widgets/waitcursor.h"
#include "server/log/logreport.h"
#include "server/session/tdmserver.h"
#include "widgets/msgbox.h"

namespace tessor::server {

namespace {
// kFields and kHeads match LogModel::Column by index, InTime first, so the enum's ColumnCount must
// equal their length.
const char* const kFields[] = {"lIntime", "lOuttime", "lAccountName", "lOperateName", "lUser", "lIp", "lPort"};
const char* const kHeads[] = {"注册时间", "退出时间", "帐套名", "操作员名称", "客户端名称", "客户端IP地址", "客户端端口"};
}  // namespace

void LogModel::reset(const ResultTable& rows) {
    beginResetModel();
    rows_ = rows;
    endResetModel();
}

// There is no range check here: `column` must be 0 to ColumnCount - 1.
QString LogModel::field(int column) { return QString::fromLatin1(kFields[column]); }

// The table is flat: a valid parent has no children.
int LogModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_.rowCount(); }
int LogModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QString LogModel::text(int row, int column) const {
    // A null time becomes an empty cell, not the text of an invalid date.
    const QVariant v = rows_.value(row, field(column));
    if (column == InTime || column == OutTime)
        return v.isNull() ? QString() : v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return v.toString();
}

QVariant LogModel::data(const QModelIndex& index, int role) const {
    // Only display text is served; every other role gets an empty QVariant.
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    return text(index.row(), index.column());
}

QVariant LogModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical sections and out-of-range columns get no text from the model.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount) return {};
    return QString::fromUtf8(kHeads[section]);
}

TfrmServerLog::TfrmServerLog(TdmServer& dm, QWidget* parent) : TfrmServerBase(parent), dm_(dm) {
    setWindowTitle(QStringLiteral("登录日志"));
    resize(760, 440);
    // Opens on today's date; the table stays empty until 查询 is pressed.
    edDate = new QDateEdit(QDate::currentDate());
    edDate->setCalendarPopup(true);
    edDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    btQuery = new QPushButton(QStringLiteral("查询"));
    lbResult = new QLabel;
    btPrint = new QPushButton(QStringLiteral("打印"));
    btExit = new QPushButton(QStringLiteral("退出"));
    model_ = new LogModel(this);
    grid = new QTableView;
    grid->setModel(model_);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->setDefaultSectionSize(22);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setColumnWidth(LogModel::InTime, 140);
    grid->setColumnWidth(LogModel::OutTime, 140);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("查询日期：")));
    top->addWidget(edDate);
    top->addWidget(btQuery);
    top->addWidget(lbResult, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btPrint);
    buttons->addWidget(btExit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grid, 1);
    layout->addLayout(buttons);

    connect(btQuery, &QPushButton::clicked, this, &TfrmServerLog::query);
    connect(btPrint, &QPushButton::clicked, this, &TfrmServerLog::print);
    connect(btExit, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmServerLog::query() {
    // The range runs from midnight of the chosen day up to, but not including, the next midnight.
    // A session begun at 23:59:59 is found; one begun at 00:00:00 the next day is not.
    const QDate day = edDate->date();
    try {
        ui::WaitCursor wait;
        // the sessions that began on the chosen day
        QSqlQuery q = dm_.sys().exec(
            QStringLiteral("select * from tLog where lIntime >= :from and lIntime < :to order by lIntime desc, lID desc"),
            {{QStringLiteral("from"), QDateTime(day, QTime(0, 0))},
             {QStringLiteral("to"), QDateTime(day.addDays(1), QTime(0, 0))}});
        // The model is reset only once the rows have been read. If a DbError is thrown instead,
        // the earlier rows, the count label and open_ stay as they were.
        model_->reset(ResultTable::read(q));
        open_ = true;
    } catch (const DbError& e) {
        msg::error(this, e.message());
        return;
    }
    // The count is the new row count, which is zero when the day had no sessions.
    lbResult->setText(QStringLiteral("共查找到%1记录！").arg(model_->rowCount()));
}

void TfrmServerLog::print() {
    // open_ turns true only after a successful query, so before that there are no rows to print.
    if (!open_) return;
    // the grid stays away from the rows while the report reads them
    grid->setUpdatesEnabled(false);
    // The preview reads the model's own ResultTable, the rows as last queried.
    previewLogReport(model_->rows(), this);
    grid->setUpdatesEnabled(true);
}

}  // namespace tessor::server
