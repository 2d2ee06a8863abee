#pragma once

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>

class QMessageBox;
class QWidget;

// Every message box and question of both programs goes through here, so tests can
// queue the answers and read the texts, and a program under test never blocks on a
// real modal box.
namespace tessor::msg {

enum class Kind { Error, Information, Warning, Plain, OkCancel, YesNo, YesNoCancel, WarningOkCancel };
enum class Answer { Ok, Cancel, Yes, No };

void error(QWidget* parent, const QString& text);
void information(QWidget* parent, const QString& text);
void warning(QWidget* parent, const QString& text);
// The plain box without an icon.
void plain(QWidget* parent, const QString& text);
// Questions: true for OK / Yes.
bool okCancel(QWidget* parent, const QString& text);             // information icon
bool warningOkCancel(QWidget* parent, const QString& text);      // warning icon
bool yesNo(QWidget* parent, const QString& text);
Answer yesNoCancel(QWidget* parent, const QString& text);

// The title of every box: the application's title. Until one is set, the
// application's display name.
void setTitle(const QString& title);
QString title();

// The box a message shows, built but not yet shown (for tests and screenshots). It is
// wide enough for its whole title, with room for the window buttons beside it.
std::unique_ptr<QMessageBox> makeBox(QWidget* parent, Kind kind, const QString& text);
// The width a box keeps for a title: the title in the bold, larger font desktops draw
// titles in, and the window's icon and buttons.
int titleWidth(const QString& title);

struct Shown {
    Kind kind;
    QString text;
};

// While a Script lives, boxes are not shown: each one is recorded and answered with
// the next queued answer (OK or Yes when none is queued).
class Script {
public:
    Script();
    ~Script();
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    Script& answer(Answer a);
    // Runs while each box is up: a test's stand-in for what a real box does (it takes
    // the focus from the window).
    Script& whileShown(std::function<void()> f) {
        whileShown_ = std::move(f);
        return *this;
    }
    const QList<Shown>& shown() const { return shown_; }
    QStringList texts() const;
    QString last() const { return shown_.isEmpty() ? QString() : shown_.last().text; }
    int pending() const { return int(answers_.size()); }
    void clear() { shown_.clear(); }

    Answer take(Kind kind, const QString& text);  // used by the boxes

private:
    std::deque<Answer> answers_;
    QList<Shown> shown_;
    std::function<void()> whileShown_;
    Script* previous_;
};

// For programs run by tests (TESSOR_MSGBOX=auto): every box is written to standard
// error as "MSGBOX <kind>: <text>" and answered OK or Yes.
void enableAutoAnswerFromEnvironment();

}  // namespace tessor::msg
