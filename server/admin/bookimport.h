#pragma once

#include <QBitArray>
#include <QString>

namespace tessor {
class Connection;
}

namespace tessor::server {

class TdmServer;

// A client's request to copy master data into the account book it has open.
struct ImportRequest {
    QString ip;  // the sender's connection, whose tState row names the destination
    quint16 port = 0;
    int sourceAccountId = 0;  // a book of tAccount
    QString kinds;            // "0"/"1" per protocol::ImportKind
    QString token;            // the sender's account session
};

// Copies the chosen kinds of master data from one account book into another, in one
// transaction of the destination; the source is only read, in one snapshot.
//
// The destination is the book the sender opened; the sender's account session must be
// bound to an administrator of it, and nobody else may be working in it. Rows are
// matched by their codes (units, conditions, work centers and template parts by their
// names): a row the destination already holds is kept as it is and the copied rows
// refer to it; other rows get new keys and their references follow them. Rows that
// belong to a copied row (pictures, documents, group rights, memberships, template
// parts) come along only with a row that is new. Balances become the opening balances
// of the partners copied.
class BookImport {
public:
    explicit BookImport(TdmServer& dm);

    // Throws DbError whose message() says why nothing was copied.
    void run(const ImportRequest& request);

    // The kinds with everything they need.
    static QBitArray withNeeds(const QBitArray& kinds);

private:
    TdmServer& dm_;
};

}  // namespace tessor::server
