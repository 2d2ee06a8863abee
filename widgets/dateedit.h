#pragma once

#include <QDate>
#include <QWidget>

class QCalendarWidget;
class QLineEdit;
class QToolButton;

namespace tessor::ui {

// A date edit that can be blank: a line edit for "yyyy-MM-dd" (also yyyy/M/d,
// yyyy.M.d, yyyyMMdd) with a button that drops down a calendar.
class DateEdit : public QWidget {
    Q_OBJECT

public:
    explicit DateEdit(QWidget* parent = nullptr);

    QDate date() const;  // null when blank or not a date
    void setDate(const QDate& date);  // a null date makes it blank
    QString text() const;
    void setText(const QString& text);
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return readOnly_; }
    QLineEdit* lineEdit() const { return edit_; }
    void showCalendar();

    static QDate parse(const QString& text);  // the forms above; null otherwise

Q_SIGNALS:
    void editingFinished();  // Enter, leaving the edit, or a day picked in the calendar

private:
    QLineEdit* edit_;
    QToolButton* button_;
    QCalendarWidget* calendar_ = nullptr;
    bool readOnly_ = false;
};

}  // namespace tessor::ui
