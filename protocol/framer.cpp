#include "protocol/framer.h"

#include "protocol/gbk.h"

namespace tessor::protocol {

QByteArray Framer::encode(const QString& message) {
    QByteArray bytes = toGbk(message);
    bytes.replace('\0', ' ');
    bytes.append('\0');
    return bytes;
}

QList<QString> Framer::feed(const QByteArray& bytes) {
    QList<QString> messages;
    if (overflowed_) return messages;
    buffer_.append(bytes);
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = buffer_.indexOf('\0', start);
        if (end < 0) break;
        messages.append(fromGbk(buffer_.mid(start, end - start)));
        start = end + 1;
    }
    buffer_.remove(0, start);
    if (buffer_.size() > max_) {
        overflowed_ = true;
        buffer_.clear();
    }
    return messages;
}

}  // namespace tessor::protocol
