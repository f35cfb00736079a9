#pragma once

namespace data::pg {

class PgConnection;

// One transaction on a server connection: BEGIN when made, rolled back by the destructor unless
// committed. The destructor never throws; on a lost connection it does nothing, as the server
// undoes an unfinished transaction itself.
class PgTransaction {
  public:
    // A read-only transaction refuses every statement that would write.
    enum class Mode { ReadWrite, ReadOnly };
    // Throws PgError.
    explicit PgTransaction(PgConnection& connection, Mode mode = Mode::ReadWrite);
    ~PgTransaction();
    PgTransaction(const PgTransaction&) = delete;
    PgTransaction& operator=(const PgTransaction&) = delete;

    // Throws PgError when the commit fails, and also when a statement of the transaction had
    // failed: the server then undoes the whole transaction instead of committing it. When the
    // connection is lost during the commit, whether it took effect is unknown (ConnectionLost).
    void Commit();

  private:
    PgConnection& connection_;
    bool done_ = false;
};

}  // namespace data::pg
