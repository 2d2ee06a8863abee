#pragma once

#include <QString>
#include <QStringList>

namespace tessor::test {

// The text of a PDF file as `pdftotext -layout` reads it back (pages end with a form feed).
// Fails the running test (QFAIL-style, returns empty) when pdftotext cannot read it.
QString pdfText(const QString& path);
// The same text cut into pages.
QStringList pdfPages(const QString& path);
// Text with every blank removed: letter-spaced titles ("上 机 日 志 表") and column
// layouts compare without caring how pdftotext spaced them.
QString squeezed(const QString& text);

}  // namespace tessor::test
