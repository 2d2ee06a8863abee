/*
 * Routes every message through show, which tries three things in turn: a living Script records the
 * box and answers it from its queue; otherwise, in auto-answer mode, the box is written to
 * standard error and answered; otherwise makeBox builds a real QMessageBox and runs it modally.
 * Scripts nest. Each one becomes the active script when constructed and restores the one before it
 * when destroyed, so scripts must end in the reverse order they began. Every box takes its title
 * from setTitle, falling back to the application's display name.
 */
#include "widgets/msgbox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

#include <cstdio>

namespace tessor::msg {

namespace {

// The innermost living Script, or null when none lives; it takes precedence over autoAnswer.
Script* activeScript = nullptr;
// Set only by enableAutoAnswerFromEnvironment.
bool autoAnswer = false;

// A function-local static is built on first use, so setTitle works even when it is called during
// other static initialisation.
QString& boxTitle() {
    static QString t;
    return t;
}

// Room the window frame takes beside the title: the icon and the buttons, on both
// sides for desktops that centre their titles.
constexpr int kTitleFrame = 160;

// Gives the name printed in the "MSGBOX <kind>" line; "?" covers a value outside the eight
// enumerators.
const char* kindName(Kind k) {
    switch (k) {
        case Kind::Error: return "error";
        case Kind::Information: return "information";
        case Kind::Warning: return "warning";
        case Kind::Plain: return "plain";
        case Kind::OkCancel: return "okcancel";
        case Kind::YesNo: return "yesno";
        case Kind::YesNoCancel: return "yesnocancel";
        case Kind::WarningOkCancel: return "warningokcancel";
    }
    return "?";
}

// In auto mode, questions with a Yes button get Yes and every other kind gets Ok. From a real box,
// any result other than Ok, Yes or No comes back as Cancel.
Answer show(QWidget* parent, Kind kind, const QString& text) {
    if (activeScript) return activeScript->take(kind, text);
    if (autoAnswer) {
        fprintf(stderr, "MSGBOX %s: %s\n", kindName(kind), text.toUtf8().constData());
        fflush(stderr);
        return (kind == Kind::YesNo || kind == Kind::YesNoCancel) ? Answer::Yes : Answer::Ok;
    }
    std::unique_ptr<QMessageBox> box = makeBox(parent, kind, text);
    switch (box->exec()) {
        case QMessageBox::Ok: return Answer::Ok;
        case QMessageBox::Yes: return Answer::Yes;
        case QMessageBox::No: return Answer::No;
        default: return Answer::Cancel;
    }
}

}  // namespace

void setTitle(const QString& title) { boxTitle() = title; }

// An empty title, including one set explicitly to empty, falls back to the display name.
QString title() { return boxTitle().isEmpty() ? QApplication::applicationDisplayName() : boxTitle(); }

std::unique_ptr<QMessageBox> makeBox(QWidget* parent, Kind kind, const QString& text) {
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(title());
    box->setText(text);
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (kind) {
        case Kind::Error: icon = QMessageBox::Critical; break;
        case Kind::Information: icon = QMessageBox::Information; break;
        case Kind::Warning: icon = QMessageBox::Warning; break;
        case Kind::Plain: break;
        case Kind::OkCancel: icon = QMessageBox::Information; buttons = QMessageBox::Ok | QMessageBox::Cancel; break;
        case Kind::WarningOkCancel: icon = QMessageBox::Warning; buttons = QMessageBox::Ok | QMessageBox::Cancel; break;
        case Kind::YesNo: icon = QMessageBox::Question; buttons = QMessageBox::Yes | QMessageBox::No; break;
        case Kind::YesNoCancel:
            icon = QMessageBox::Question;
            buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
            break;
    }
    box->setIcon(icon);
    box->setStandardButtons(buttons);
    // A box sizes itself by its text; the desktop draws the title in a larger, bold
    // font and cuts what does not fit. A spacer under the rest keeps the title whole.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
        // Adds a zero-height, fixed-width spacer in a new last row spanning every column, so the
        // grid can never be narrower than the title needs.
        grid->addItem(new QSpacerItem(titleWidth(box->windowTitle()), 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    return box;
}

// Example: a title whose advance in the bold font at 1.2 times the title-bar size is 200 pixels
// gives a width of 360.
int titleWidth(const QString& title) {
    QFont f = QApplication::font("QMdiSubWindowTitleBar");
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    return QFontMetrics(f).horizontalAdvance(title) + kTitleFrame;
}

void error(QWidget* parent, const QString& text) { show(parent, Kind::Error, text); }
void information(QWidget* parent, const QString& text) { show(parent, Kind::Information, text); }
void warning(QWidget* parent, const QString& text) { show(parent, Kind::Warning, text); }
void plain(QWidget* parent, const QString& text) { show(parent, Kind::Plain, text); }
bool okCancel(QWidget* parent, const QString& text) { return show(parent, Kind::OkCancel, text) == Answer::Ok; }
bool warningOkCancel(QWidget* parent, const QString& text) {
    return show(parent, Kind::WarningOkCancel, text) == Answer::Ok;
}
bool yesNo(QWidget* parent, const QString& text) { return show(parent, Kind::YesNo, text) == Answer::Yes; }
Answer yesNoCancel(QWidget* parent, const QString& text) { return show(parent, Kind::YesNoCancel, text); }

// Pushes this script onto the chain of active scripts.
Script::Script() : previous_(activeScript) { activeScript = this; }
Script::~Script() { activeScript = previous_; }

Script& Script::answer(Answer a) {
    answers_.push_back(a);
    return *this;
}

QStringList Script::texts() const {
    QStringList t;
    for (const Shown& s : shown_) t << s.text;
    return t;
}

// The box is recorded before whileShown_ runs, so the callback already sees it in shown(). Answers
// are used first-in, first-out; with the queue empty, the default matches auto mode.
Answer Script::take(Kind kind, const QString& text) {
    shown_.append(Shown{kind, text});
    if (whileShown_) whileShown_();
    if (!answers_.empty()) {
        const Answer a = answers_.front();
        answers_.pop_front();
        return a;
    }
    return (kind == Kind::YesNo || kind == Kind::YesNoCancel) ? Answer::Yes : Answer::Ok;
}

// Only the exact value "auto" turns the mode on; an unset or different value turns it off.
void enableAutoAnswerFromEnvironment() {
    autoAnswer = qEnvironmentVariable("TESSOR_MSGBOX") == QLatin1String("auto");
}

}  // namespace tessor::msg
