/*
 * A date editor that may be blank, built from a line edit beside a drop-down button that opens a
 * calendar popup, created on first use. The text is the only stored state: date() parses it
 * through parse() on each call, and setDate() writes it back in yyyy-MM-dd form. A day clicked in
 * the calendar goes through setDate() and is then announced with editingFinished, the same signal
 * that Enter or leaving the line edit forwards.
 */
#include "widgets/dateedit.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace tessor::ui {

DateEdit::DateEdit(QWidget* parent) : QWidget(parent), edit_(new QLineEdit(this)), button_(new QToolButton(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(edit_);
    layout->addWidget(button_);
    button_->setArrowType(Qt::DownArrow);
    button_->setFocusPolicy(Qt::NoFocus);
    edit_->setMaxLength(10);
    // Focus given to the widget lands in the line edit, so tab order and setFocus() reach the
    // text.
    setFocusProxy(edit_);
    setSizePolicy(edit_->sizePolicy());
    connect(edit_, &QLineEdit::editingFinished, this, &DateEdit::editingFinished);
    connect(button_, &QToolButton::clicked, this, &DateEdit::showCalendar);
}

QDate DateEdit::parse(const QString& text) {
    // The patterns are tried in order and the first valid result wins; with no separator, month
    // and day need two digits each.
    static const char* const formats[] = {"yyyy-M-d", "yyyy/M/d", "yyyy.M.d", "yyyyMMdd"};
    const QString t = text.trimmed();
    for (const char* f : formats) {
        const QDate d = QDate::fromString(t, QLatin1String(f));
        if (d.isValid()) return d;
    }
    // A null QDate covers both blank and unparsable text, so callers cannot tell the two apart
    // from the result.
    return {};
}

QDate DateEdit::date() const { return parse(edit_->text()); }

void DateEdit::setDate(const QDate& date) {
    // setting the same text again would still reset the box's editing state
    if (const QString text = date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString(); edit_->text() != text)
        edit_->setText(text);
}

QString DateEdit::text() const { return edit_->text(); }

void DateEdit::setText(const QString& text) { edit_->setText(text); }

void DateEdit::setReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    edit_->setReadOnly(readOnly);
    button_->setEnabled(!readOnly);
}

void DateEdit::showCalendar() {
    // The button is disabled when read-only, but showCalendar() is public and can still be called
    // directly.
    if (readOnly_) return;
    if (!calendar_) {
        calendar_ = new QCalendarWidget(this);
        calendar_->setWindowFlags(Qt::Popup);
        calendar_->setGridVisible(true);
        connect(calendar_, &QCalendarWidget::clicked, this, [this](const QDate& d) {
            calendar_->hide();
            setDate(d);
            edit_->setFocus();
            Q_EMIT editingFinished();
        });
        // Enter or a double click on a day (activated) is handled like a click.
        connect(calendar_, &QCalendarWidget::activated, calendar_, &QCalendarWidget::clicked);
    }
    const QDate d = date();
    // A blank or unparsable edit opens the calendar on today.
    calendar_->setSelectedDate(d.isValid() ? d : QDate::currentDate());
    calendar_->adjustSize();
    // A Popup is a top-level window, so the widget's bottom-left corner is mapped to screen
    // coordinates.
    calendar_->move(mapToGlobal(QPoint(0, height())));
    calendar_->show();
    calendar_->setFocus();
}

}  // namespace tessor::ui
