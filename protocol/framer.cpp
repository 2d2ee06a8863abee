/*
 * Cuts a connection's byte stream into GBK-decoded messages and encodes outgoing ones. feed()
 * keeps bytes not yet ended by a NUL in buffer_ between reads. peerTerminates_ decides whether
 * leftover bytes wait for a NUL or count as one whole message.
 */
#include "protocol/framer.h"

#include "protocol/gbk.h"
#include "protocol/messages.h"

namespace tessor::protocol {

QByteArray Framer::encode(const QString& message, bool terminated) {
    QByteArray bytes = toGbk(message);
    // A NUL inside the text would end the message early at a receiver that splits on NUL, so it
    // becomes a space.
    bytes.replace('\0', ' ');
    if (terminated) bytes.append('\0');
    return bytes;
}

void Framer::appendSplittingClose(QList<QString>& out, const QString& message) {
    QString rest = message;
    for (;;) {
        const QString t = trimmed(rest);
        // Stops at a bare "Close" so it is appended once: "CloseConnectX" yields "Close", then
        // "ConnectX".
        if (!t.startsWith(closeMessage()) || t.size() == closeMessage().size()) break;
        out.append(closeMessage());
        rest = t.mid(closeMessage().size());
    }
    out.append(rest);
}

QList<QString> Framer::feed(const QByteArray& bytes) {
    QList<QString> messages;
    if (overflowed_) return messages;
    buffer_.append(bytes);
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = buffer_.indexOf('\0', start);
        if (end < 0) break;
        peerTerminates_ = true;
        messages.append(fromGbk(buffer_.mid(start, end - start)));
        start = end + 1;
    }
    buffer_.remove(0, start);
    if (!peerTerminates_ && !buffer_.isEmpty()) {
        appendSplittingClose(messages, fromGbk(buffer_));
        buffer_.clear();
    }
    if (buffer_.size() > max_) {
        overflowed_ = true;
        buffer_.clear();
    }
    return messages;
}

}  // namespace tessor::protocol
