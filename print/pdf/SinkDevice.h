#pragma once

#include <QIODevice>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "print/CardWriter.h"

namespace print {

// A write-only QIODevice that hands every byte to a ByteSink. A failure of the sink never
// crosses Qt's PDF code: the device keeps it, refuses every later write, and the writer rethrows
// it.
class SinkDevice final : public QIODevice {
  public:
    explicit SinkDevice(ByteSink sink) : sink_(std::move(sink)) { open(QIODevice::WriteOnly); }

    const std::exception_ptr& Failure() const { return failure_; }
    // Drops every later write: the document will not be used.
    void Abandon() { abandoned_ = true; }
    // The bytes handed on so far.
    std::uint64_t Written() const { return written_; }
    // Keeps a copy of every later byte in `copy`, or no more copies (nullptr).
    void CopyInto(std::string* copy) { copy_ = copy; }
    // Hands on bytes of the writer's own, after Qt has closed the device; a failure of the sink
    // is kept as for Qt's.
    void Append(std::string_view bytes) {
        if (writeData(bytes.data(), static_cast<qint64>(bytes.size())) < 0 && !failure_) {
            failure_ = std::make_exception_ptr(std::runtime_error("o documento não foi gravado"));
        }
    }

  protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        if (abandoned_) {
            return size;
        }
        if (failure_) {
            return -1;
        }
        try {
            sink_(std::string_view(data, static_cast<std::size_t>(size)));
            written_ += static_cast<std::uint64_t>(size);
            if (copy_ != nullptr) {
                copy_->append(data, static_cast<std::size_t>(size));
            }
        } catch (...) {
            failure_ = std::current_exception();
            setErrorString(QStringLiteral("o destino recusou o documento"));
            return -1;
        }
        return size;
    }

  private:
    ByteSink sink_;
    std::exception_ptr failure_;
    bool abandoned_ = false;
    std::uint64_t written_ = 0;
    std::string* copy_ = nullptr;
};


}  // namespace print
