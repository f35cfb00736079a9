#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "calc/CardDraft.h"

namespace data {

// The drafts of pending cards, one file per running copy of the program, kept in the user's
// own data folder (private to the user, and writable even when the data folder is not). Each
// file is named after the database its card belongs to, so another installation never takes
// it, and each copy holds a lock on its own draft while it runs, so another copy on the same
// data folder never takes it either: a draft whose lock nobody holds was left by a copy that
// ended without finalizing or cancelling its card.
class DraftStore {
  public:
    // $XDG_DATA_HOME/dalvek/rascunhos, or ~/.local/share/dalvek/rascunhos.
    static std::filesystem::path DefaultFolder();

    // The database may be named any way, through a symbolic link too (the package's Dados):
    // the store and the database each draft names are compared as the file they lead to.
    explicit DraftStore(std::filesystem::path database,
                        std::filesystem::path folder = DefaultFolder());
    // Lets go of this copy's draft, which stays on disk for a later start.
    ~DraftStore();
    DraftStore(const DraftStore&) = delete;
    DraftStore& operator=(const DraftStore&) = delete;

    struct Found {
        std::filesystem::path file;
        std::optional<calc::CardDraft> draft;  // nothing for a damaged or foreign file
        std::string problem;                   // why, then
    };
    // The drafts of this database that no running copy holds, newest first. Leftovers of
    // copies that were killed (temporary files, locks without a draft) are cleaned up on the
    // way. Never throws: a folder that cannot be read has none.
    std::vector<Found> Orphans() const;

    // Makes a found draft this copy's own, so that no other copy takes it too, and later
    // saves replace it. False when another copy holds it, or it is gone. Never throws.
    bool Claim(const std::filesystem::path& file);

    // Writes the pending card's draft into this copy's own file (made at the first save of a
    // card, or the one claimed), replaced atomically and durably: a kill or a power loss at any
    // moment leaves this draft or the one before it, whole. Throws EngineError beginning "Não
    // foi possível gravar o rascunho" when it cannot; the draft before then stays whole.
    void Save(const calc::CardDraft& draft);

    // Deletes this copy's draft: its card was finalized or cancelled. The draft and its lock are
    // removed and the folder made durable on a thread of its own, which the next discard, the
    // destructor and WaitForDiscard wait for; until the draft is gone its lock stays held, so no
    // copy finds it. Never throws.
    void Discard();
    // Returns once the last discard's removal is done.
    void WaitForDiscard() noexcept;
    // Deletes a found draft the operator chose not to continue, unless a copy holds it.
    // Never throws.
    void Discard(const std::filesystem::path& file);
    // Moves a found draft that cannot be read out of the way, to its name followed by
    // ".danificado" beside it: kept for a person to look at, and never found again. Nothing
    // happens when a copy holds it. Never throws.
    void SetAside(const std::filesystem::path& file);

    // This copy's draft file, empty before its first save or claim.
    std::filesystem::path OwnFile() const;

  private:
    std::filesystem::path SlotFile(const std::string& slot, const char* suffix) const;
    // The slot of a draft file of this database's, or "" for any other file.
    std::string SlotOf(const std::filesystem::path& file) const;
    // Runs `action` on an unheld slot's draft while holding its lock, then removes the lock.
    void WithSlotLocked(const std::string& slot, void (*action)(const std::filesystem::path&));
    // Waits for the folder's sync after the last discard, if one is under way.
    void FinishFolderSync() noexcept;

    std::filesystem::path database_;
    std::filesystem::path folder_;
    std::string key_;   // names this database's drafts
    std::string slot_;  // this copy's draft, once it has one
    int lock_ = -1;     // held on the slot's lock file
    std::thread folderSync_;
};

}  // namespace data
