#include "platform/net/HttpClient.h"

#include "platform/net/CurlSupport.h"

#include <QUrl>
#include <curl/curl.h>
#include <memory>

namespace kv::net {

HttpResponse HttpSend(const HttpRequest& request) {
    HttpResponse out;
    const QUrl url(request.url);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        out.error = QStringLiteral("Endereço inválido: %1").arg(request.url);
        return out;
    }
    InitCurlOnce();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) {
        out.error = QStringLiteral("Não foi possível preparar o pedido.");
        return out;
    }
    CURL* c = curl.get();
    const QByteArray address = url.toEncoded();
    curl_easy_setopt(c, CURLOPT_URL, address.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, long(request.timeoutSeconds > 0 ? request.timeoutSeconds : 15));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT,
                     long(request.timeoutSeconds > 0 ? request.timeoutSeconds : 15));
    CurlAnswer answer;
    answer.max = request.maxAnswerBytes > 0 ? request.maxAnswerBytes : (1 << 20);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &CurlCollect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &answer);
    if (!request.body.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.constData());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, long(request.body.size()));
    }
    curl_slist* headers = nullptr;
    for (const auto& [name, value] : request.headers)
        headers = curl_slist_append(headers, (name + ": " + value).constData());
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> ownHeaders(headers, &curl_slist_free_all);
    if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);

    const CURLcode rc = curl_easy_perform(c);
    if (answer.tooLarge) {
        out.error = QStringLiteral("A resposta do serviço é demasiado grande.");
        return out;
    }
    if (rc != CURLE_OK) {
        out.error = rc == CURLE_OPERATION_TIMEDOUT
                        ? QStringLiteral("O serviço não respondeu a tempo.")
                        : QStringLiteral("Não foi possível contactar o serviço: %1")
                              .arg(QString::fromUtf8(curl_easy_strerror(rc)));
        return out;
    }
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    out.ok = true;
    out.status = int(status);
    out.body = std::move(answer.body);
    return out;
}

} // namespace kv::net
