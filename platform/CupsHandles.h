/*
 * Ties CUPS handles to C++ scopes, so that connections, IPP messages and destination lists are
 * released on every way out, exceptions included.
 */
#pragma once

#include <cups/cups.h>

#include <memory>

namespace platform::cups {

// Owners of the CUPS library's handles.
struct HttpCloser {
    void operator()(http_t* http) const { httpClose(http); }
};
using HttpPtr = std::unique_ptr<http_t, HttpCloser>;

struct IppDeleter {
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using IppPtr = std::unique_ptr<ipp_t, IppDeleter>;

// The destinations that cupsGetDests2 returned.
class DestList {
public:
    DestList() = default;
    // Takes over the array; count must be the one returned with it, since cupsFreeDests relies on
    // it.
    DestList(int count, cups_dest_t* dests) : count_(count), dests_(dests) {}
    ~DestList() { cupsFreeDests(count_, dests_); }
    // A copy would free the same array twice.
    DestList(const DestList&) = delete;
    DestList& operator=(const DestList&) = delete;

    int size() const { return count_; }
    const cups_dest_t& operator[](int i) const { return dests_[i]; }

private:
    int count_ = 0;
    cups_dest_t* dests_ = nullptr;
};

}  // namespace platform::cups
