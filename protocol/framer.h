#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace tessor::protocol {

// Each message goes on the wire as its GBK bytes followed by one NUL byte, which
// GBK text never holds. A read may deliver several messages or part of one: the
// framer hands out whole messages only, in order.
class Framer {
public:
    explicit Framer(qsizetype maxMessageBytes = 1 << 20) : max_(maxMessageBytes) {}

    static QByteArray encode(const QString& message);

    // Appends received bytes and returns the messages completed by them. After a
    // message grows past the limit without its end, overflowed() is true and the
    // connection should be dropped: nothing more is returned.
    QList<QString> feed(const QByteArray& bytes);
    bool overflowed() const { return overflowed_; }
    qsizetype pendingBytes() const { return buffer_.size(); }

private:
    QByteArray buffer_;
    qsizetype max_;
    bool overflowed_ = false;
};

}  // namespace tessor::protocol
