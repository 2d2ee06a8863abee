#pragma once

#include <QDate>
#include <QString>

#include "database/proccall.h"
#include "report/document.h"

class QWidget;

namespace tessor {
class Connection;
}

namespace tessor::client {

// The period check of the capacity windows: shows "结束日期不能小于起始日期" and returns
// false when the end is before the begin, before anything is read; false without a
// message while a date is blank.
bool periodAccepted(QWidget* parent, const QDate& begin, const QDate& end);

// Every calendar day of [begin, end] for every resource of work center `wcId`, with
// what is planned and done on it (null on days without allocations), ordered by
// resource and day; each row also carries the resource's name (sName) and fNum.
// Throws DbError.
ResultTable readWorkCenterDays(Connection& connection, int wcId, const QDate& begin, const QDate& end);

// The report of the capacity analysis and of the plan and production report windows:
// A3 landscape, the period and the work center over a cross table with one row per
// resource (资源名, 数量), one column per day and the hours and quantities of the
// rows, planned or done, with grand totals.
enum class ResReportKind { Planned, Done };
report::Document renderResReport(const ResultTable& days, ResReportKind kind, const QString& workCenter,
                                 const QDate& begin, const QDate& end);

}  // namespace tessor::client
