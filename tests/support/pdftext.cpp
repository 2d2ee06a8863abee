/*
 * Runs the pdftotext tool as a child process and returns its layout text decoded as UTF-8. The
 * same text can be split into pages at form feeds, or stripped of all whitespace so comparisons
 * ignore spacing.
 */
#include "tests/support/pdftext.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace tessor::test {

QString pdfText(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                          path, QStringLiteral("-")});
    // The tool gets 60 seconds. A timeout, crash or nonzero exit fails the test with the tool's
    // stderr.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        QTest::qFail(qPrintable(QStringLiteral("pdftotext failed on %1: %2")
                                    .arg(path, QString::fromLocal8Bit(p.readAllStandardError()))),
                     __FILE__, __LINE__);
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

QStringList pdfPages(const QString& path) {
    QStringList pages = pdfText(path).split(QChar(u'\f'));
    // Each page ends with a form feed, so "a\fb\f" splits into ["a","b",""] and the empty tail is
    // dropped.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

QString squeezed(const QString& text) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return QString(text).remove(blanks);
}

}  // namespace tessor::test
