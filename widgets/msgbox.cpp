#include "widgets/msgbox.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

namespace tessor::msg {

namespace {

Script* activeScript = nullptr;
bool autoAnswer = false;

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

Answer show(QWidget* parent, Kind kind, const QString& text) {
    if (activeScript) return activeScript->take(kind, text);
    if (autoAnswer) {
        fprintf(stderr, "MSGBOX %s: %s\n", kindName(kind), text.toUtf8().constData());
        fflush(stderr);
        return (kind == Kind::YesNo || kind == Kind::YesNoCancel) ? Answer::Yes : Answer::Ok;
    }
    QMessageBox box(parent);
    box.setWindowTitle(QApplication::applicationDisplayName());
    box.setText(text);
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
    box.setIcon(icon);
    box.setStandardButtons(buttons);
    switch (box.exec()) {
        case QMessageBox::Ok: return Answer::Ok;
        case QMessageBox::Yes: return Answer::Yes;
        case QMessageBox::No: return Answer::No;
        default: return Answer::Cancel;
    }
}

}  // namespace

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

Answer Script::take(Kind kind, const QString& text) {
    shown_.append(Shown{kind, text});
    if (!answers_.empty()) {
        const Answer a = answers_.front();
        answers_.pop_front();
        return a;
    }
    return (kind == Kind::YesNo || kind == Kind::YesNoCancel) ? Answer::Yes : Answer::Ok;
}

void enableAutoAnswerFromEnvironment() {
    autoAnswer = qEnvironmentVariable("TESSOR_MSGBOX") == QLatin1String("auto");
}

}  // namespace tessor::msg
