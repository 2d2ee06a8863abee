// tessor-upgrade: brings databases to the schema version this build knows, with the
// upgrade steps built in (the engine the server uses too). Called by scripts/db.
#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

#include "database/upgrade.h"

using namespace tessor;

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tessor-upgrade"));
    QCommandLineParser args;
    args.setApplicationDescription(
        QStringLiteral("Upgrades account books (or, with --system, the system database) "
                       "to the schema of this build. The password comes from PGPASSWORD."));
    args.addHelpOption();
    args.addOption({QStringLiteral("host"), QStringLiteral("PostgreSQL host or socket folder"), QStringLiteral("host"),
                    QStringLiteral("127.0.0.1")});
    args.addOption(
        {QStringLiteral("port"), QStringLiteral("PostgreSQL port"), QStringLiteral("port"), QStringLiteral("5432")});
    args.addOption(
        {QStringLiteral("user"), QStringLiteral("database login"), QStringLiteral("user"), QStringLiteral("sa")});
    args.addOption({QStringLiteral("system"), QStringLiteral("the databases are system databases")});
    args.addPositionalArgument(QStringLiteral("database"), QStringLiteral("databases to upgrade"),
                               QStringLiteral("DATABASE…"));
    args.process(app);
    // Without any databases, the tool prints the help and exits with code 2.
    if (args.positionalArguments().isEmpty()) args.showHelp(2);

    ConnectionParams params;
    params.host = args.value(QStringLiteral("host"));
    params.port = args.value(QStringLiteral("port")).toInt();
    params.user = args.value(QStringLiteral("user"));
    // Keeps the password off the command line; an unset PGPASSWORD gives an empty password.
    params.password = qEnvironmentVariable("PGPASSWORD");
    const upgrade::Kind kind = args.isSet(QStringLiteral("system")) ? upgrade::Kind::System : upgrade::Kind::Account;

    int failed = 0;
    for (const QString& database : args.positionalArguments()) {
        try {
            // Read for each database inside the try block, so a badly named step file is reported
            // against every database and counted as a failure instead of ending the tool.
            const QList<upgrade::Step> steps = upgrade::programSteps(kind);
            Connection c;
            c.setParams(params);
            c.setDatabase(database);
            c.open();
            // A DbError for one database, VersionError included, is printed and counted, and the
            // loop moves on to the next database.
            const upgrade::Outcome o = upgrade::upgrade(c, steps);
            if (o.applied.isEmpty())
                printf("%s: version %d, up to date\n", qPrintable(database), o.to);
            else
                printf("%s: version %d -> %d (%s)\n", qPrintable(database), o.from, o.to,
                       qPrintable(o.applied.join(QStringLiteral(", "))));
        } catch (const DbError& e) {
            fprintf(stderr, "%s: %s\n", qPrintable(database), qPrintable(e.message()));
            ++failed;
        }
        // Flushed after each database so that each result is written before the next database is
        // tried.
        fflush(stdout);
    }
    // Exit code 1 if any database failed; 0 when all were upgraded or already up to date.
    return failed ? 1 : 0;
}
