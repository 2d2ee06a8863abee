#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "database/connection.h"

// Schema versions of the databases and the steps that upgrade them. The SQL files of
// database/sql/account and database/sql/system make version 1; every later version is
// one step, a file NNNN_what.sql (NNNN = the version it brings, from 0002 on without
// gaps) in database/sql/upgrade/account or database/sql/upgrade/system. The steps are
// built into the programs, so every program knows the version it was built for.
namespace tessor::upgrade {

enum class Kind { Account, System };

struct Step {
    int version = 0;  // the version the database has after this step
    QString name;     // its file name
    QString sql;
};

// The steps of one kind, in order: those built into the program, or, when the
// environment names a folder in TESSOR_UPGRADE_STEPS, those of its subfolder "account"
// or "system" (for trying a step before it is built in). Throws DbError for a folder
// whose files do not follow the naming rule.
QList<Step> programSteps(Kind kind);
// Steps read from the .sql files of a folder (a missing folder has none). Throws
// DbError when one is not named NNNN_what.sql or the numbers are not 2, 3, … without gaps.
QList<Step> stepsInFolder(const QString& folder);
int latestVersion(const QList<Step>& steps);  // 1 without steps
int programVersion(Kind kind);                // latestVersion(programSteps(kind))

// The version the database records; 1 for a database made before versions were kept.
int schemaVersion(Connection& c);

struct Outcome {
    int from = 0;
    int to = 0;
    QStringList applied;  // names of the steps run
};

// Brings the database to the last version of `steps`: each step in a transaction of its
// own that also records the new version, so a step that fails leaves the database at
// the version before it. A database newer than the steps is refused untouched
// (VersionError). Failures of a step are DbErrors whose message names the step.
// Two upgraders of one database at once: the second waits for each step and skips it.
Outcome upgrade(Connection& c, const QList<Step>& steps);

// A database whose version the program does not know.
class VersionError : public DbError {
public:
    using DbError::DbError;
};

QString newerText(int database, int program);
// The client's refusal of an account book of another version.
QString mismatchText(int book, int program);
QString stepFailedText(const QString& step, const QString& error);

}  // namespace tessor::upgrade
