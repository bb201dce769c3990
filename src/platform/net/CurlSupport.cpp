#include "platform/net/CurlSupport.h"

#include <curl/curl.h>
#include <mutex>

namespace kv::net {

void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t CurlCollect(char* data, size_t size, size_t count, void* answer) {
    auto* a = static_cast<CurlAnswer*>(answer);
    const qint64 n = qint64(size * count);
    if (a->body.size() + n > a->max) {
        // What fits is kept (a reader may show a page cut at the bound).
        a->body.append(data, a->max - a->body.size());
        a->tooLarge = true;
        return 0; // curl stops the transfer
    }
    a->body.append(data, n);
    return size_t(n);
}

} // namespace kv::net
