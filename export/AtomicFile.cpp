/*
 * Collects bytes in memory, writes them to a temporary file in blocks and gives that file its
 * final name at the end. An open descriptor in fd_ means that a temporary file exists and still
 * has to be removed if the work stops. Write opens it at the first call, Flush empties the buffer
 * into it, and Commit closes and renames it. Errors along the way are turned into an ExportError
 * with the operator's text.
 */
#include "export/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "export/ExportError.h"

namespace exporting {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

std::string reason(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return "Sem permissão para gravar nesta pasta.";
        case EROFS:
            return "A pasta está num disco que só permite leitura.";
        case ENOSPC:
        case EDQUOT:
            return "Não há espaço livre no disco.";
        case EFBIG:
            return "O arquivo ficou maior do que o disco permite.";
        case ENOENT:
        case ENOTDIR:
            return "A pasta não existe.";
        case EISDIR:
            return "Já existe uma pasta com esse nome.";
        case ENAMETOOLONG:
            return "O nome do arquivo é longo demais.";
        default:
            return std::string("Erro do sistema: ") + std::strerror(error) + ".";
    }
}

// A name for the temporary file that no one else uses: hidden, beside the target.
std::filesystem::path temporaryName(const std::filesystem::path& target) {
    // One generator per thread, so threads share no state and need no lock.
    static thread_local std::mt19937_64 random{std::random_device{}()};
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix(8, 'x');
    for (char& c : suffix) {
        // sizeof counts the terminating NUL, so one is taken off to leave the 36 letters and
        // digits.
        c = kLetters[random() % (sizeof kLetters - 1)];
    }
    return target.parent_path() / ("." + target.filename().string() + "." + suffix + ".tmp");
}

}  // namespace

std::string writeFailure(const std::filesystem::path& file, int error) {
    return "Não foi possível gravar o arquivo \"" + file.string() + "\".\r" + reason(error);
}

AtomicFile::AtomicFile(std::filesystem::path target) : target_(std::move(target)) {
    // A bare name such as "x.csv" becomes "./x.csv", because Commit opens the parent folder and an
    // empty path cannot be opened.
    if (target_.parent_path().empty()) {
        target_ = std::filesystem::path(".") / target_;
    }
}

AtomicFile::~AtomicFile() {
    Discard();
}

void AtomicFile::Discard() {
    // After a successful Commit fd_ is -1, so the destructor removes nothing.
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        ::unlink(temporary_.c_str());
    }
    buffer_.clear();
}

// The error comes by value, so the close and unlink in Discard cannot change the reason reported.
void AtomicFile::Fail(int error) {
    Discard();
    throw ExportError(writeFailure(target_, error));
}

void AtomicFile::Write(std::string_view bytes) {
    if (committed_) {
        throw std::logic_error("AtomicFile::Write after Commit");
    }
    if (fd_ < 0) {
        for (int attempt = 0; fd_ < 0; ++attempt) {
            temporary_ = temporaryName(target_);
            // Mode 0666 less the umask, as any new file of the user's.
            fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            // O_EXCL makes open fail when the name is taken, and only that case tries another
            // name. Since fd_ is still negative, Fail does not unlink the file that someone else
            // owns.
            if (fd_ < 0 && (errno != EEXIST || attempt == 100)) {
                Fail(errno);
            }
        }
    }
    buffer_.append(bytes);
    if (buffer_.size() >= kBufferSize) {
        Flush();
    }
}

void AtomicFile::Flush() {
    std::size_t done = 0;
    while (done < buffer_.size()) {
        // write may take fewer bytes than asked, so the loop goes on from done; a call interrupted
        // by a signal is repeated.
        const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    buffer_.clear();
}

void AtomicFile::Commit() {
    if (committed_ || fd_ < 0) {
        return;
    }
    Flush();
    // The data must reach the disk before the rename; otherwise a crash could leave the final name
    // on an incomplete file.
    if (::fsync(fd_) != 0) {
        Fail(errno);
    }
    if (::close(fd_) != 0) {
        // The descriptor must not be closed a second time. With fd_ at -1 Discard would skip the
        // unlink, so the temporary file is removed here by hand.
        fd_ = -1;
        const int error = errno;
        ::unlink(temporary_.c_str());
        throw ExportError(writeFailure(target_, error));
    }
    fd_ = -1;
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary_.c_str());
        throw ExportError(writeFailure(target_, error));
    }
    committed_ = true;
    // The new name itself reaches the disk with its folder.
    const int folder = ::open(target_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The file is already in place by now, so a failure to open or sync the folder is not
    // reported.
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

}  // namespace exporting
