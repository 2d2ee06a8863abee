#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace tessor::protocol {

// How messages are cut out of a connection's byte stream.
//
// The protocol itself sends each message in one write and takes whatever one read
// delivers as one message. Our own programs end each message with one NUL byte,
// which GBK text never holds, so that two messages in one read (logout's "Close"
// and the greeting after it) or one message split over two reads still come out
// whole. A peer of the plain protocol never sends a NUL, and a plain receiver trims
// the NUL away with the other control characters, so both kinds of peer are served:
//  - a NUL ends a message;
//  - bytes after the last NUL of a read, from a peer that has never sent a NUL, are
//    one whole message, as the plain protocol has it; from a peer that has, they are
//    the start of a message whose end is still to come;
//  - "Close" carries nothing after it, so text directly behind it in one read is
//    the next message (a plain peer's logout, "Close" then "Connect…").
// Replies go back with the terminator only to a peer that has sent one: a plain peer
// compares "Disconnect" as the whole message.
class Framer {
public:
    explicit Framer(qsizetype maxMessageBytes = 1 << 20) : max_(maxMessageBytes) {}

    // The bytes of one message, NUL-terminated unless `terminated` is false.
    static QByteArray encode(const QString& message, bool terminated = true);

    // Takes the bytes of one read and returns the messages they complete, in order.
    // After a terminated peer's message grows past the limit without its end,
    // overflowed() is true and the connection should be dropped: nothing more is
    // returned.
    QList<QString> feed(const QByteArray& bytes);
    bool overflowed() const { return overflowed_; }
    qsizetype pendingBytes() const { return buffer_.size(); }
    // True once the peer has ended a message with a NUL: it expects the same.
    bool peerTerminates() const { return peerTerminates_; }

private:
    static void appendSplittingClose(QList<QString>& out, const QString& message);

    QByteArray buffer_;
    qsizetype max_;
    bool overflowed_ = false;
    bool peerTerminates_ = false;
};

}  // namespace tessor::protocol
