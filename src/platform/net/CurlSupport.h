#pragma once

// What every libcurl user of the program shares: the library's one set-up, and an
// answer collected up to a bound.

#include <QByteArray>
#include <cstddef>

namespace kv::net {

// curl_global_init, once per run, whichever thread comes first.
void InitCurlOnce();

// An answer collected by CurlCollect (CURLOPT_WRITEFUNCTION, with the answer as
// CURLOPT_WRITEDATA): past `max` bytes the transfer stops and `tooLarge` is set.
struct CurlAnswer {
    QByteArray body;
    qint64 max = 1 << 20;
    bool tooLarge = false;
};

size_t CurlCollect(char* data, size_t size, size_t count, void* answer);

} // namespace kv::net
