#pragma once

namespace data {

class Connection;

// A write transaction: BEGIN IMMEDIATE takes the write lock at once (waiting the connection's
// busy time at most), so a locked database fails before anything is written. Rolled back by the
// destructor unless committed; the destructor never throws.
class Transaction {
public:
    explicit Transaction(Connection& connection);  // throws EngineError
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void Commit();  // throws EngineError; the transaction is then rolled back

private:
    Connection& connection_;
    bool done_ = false;
};

// A read of several statements from one state of the database, taking its locks once. Does
// nothing inside a transaction already open. Never throws from its destructor.
class ReadTransaction {
public:
    explicit ReadTransaction(Connection& connection);  // throws EngineError
    ~ReadTransaction();
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    Connection& connection_;
    bool began_ = false;
};

}  // namespace data
