#pragma once

#include <QByteArray>
#include <QString>

namespace tessor::protocol {

// Session messages travel as GBK bytes. Bytes that are no GBK decode to U+FFFD;
// characters GBK cannot hold encode as '?'.
QByteArray toGbk(const QString& text);
QString fromGbk(const QByteArray& bytes);

}  // namespace tessor::protocol
