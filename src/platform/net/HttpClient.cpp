/*
 * Sends one HTTP request through libcurl, blocking until it ends, and turns the outcome into a
 * response with a message for the user. The address is checked first, then a handle of its own is
 * set up, run and released for each call. CurlCollect gathers the body up to a bound, and a
 * progress callback lets the caller stop the transfer. Both of these end it early on purpose, so
 * they are told apart from real failures afterwards.
 */
#include "platform/net/HttpClient.h"

#include "platform/net/CurlSupport.h"

#include <QUrl>
#include <curl/curl.h>
#include <memory>

namespace kv::net {

// Gives a phrase without capital or full stop, because HttpSend() puts it inside a sentence. A
// code not listed keeps its number in the text.
QString ContactFailureReason(int curlCode) {
    switch (CURLcode(curlCode)) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        // The name of the service is what fails first without a network.
        return QString::fromUtf8("sem ligação à Internet");
    case CURLE_COULDNT_CONNECT:
        return QString::fromUtf8("o serviço não aceitou a ligação");
    case CURLE_OPERATION_TIMEDOUT:
        return QString::fromUtf8("o serviço não respondeu a tempo");
    case CURLE_PEER_FAILED_VERIFICATION:
        return QString::fromUtf8("o certificado do serviço não é de confiança");
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_USE_SSL_FAILED:
        return QString::fromUtf8("a ligação segura ao serviço falhou");
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        return QString::fromUtf8("a ligação foi interrompida");
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return QString::fromUtf8("o endereço do serviço não é válido");
    default:
        break;
    }
    return QString::fromUtf8("erro de comunicação n.º %1").arg(curlCode);
}

// ok means that an answer came, not that the service agreed: a 404 returns ok with status 404.
// Failures are reported in error rather than thrown.
HttpResponse HttpSend(const HttpRequest& request) {
    HttpResponse out;
    const QUrl url(request.url);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        out.error = QStringLiteral("Endereço inválido: %1").arg(request.url);
        return out;
    }
    InitCurlOnce();
    // Cleans up the handle on every return below.
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) {
        out.error = QStringLiteral("Não foi possível preparar o pedido.");
        return out;
    }
    CURL* c = curl.get();
    const QByteArray address = url.toEncoded();
    curl_easy_setopt(c, CURLOPT_URL, address.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    if (request.maxRedirects > 0) {
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(c, CURLOPT_MAXREDIRS, long(request.maxRedirects));
        // Redirects have a protocol list of their own, so that an answer cannot lead to another
        // kind of address.
        curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    } else {
        // A 3xx answer is then handed back as it is.
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    }
    // Carries the caller's function into the C callback and brings back whether it asked to stop.
    // It has to live until the transfer is over.
    struct Progresso {
        const std::function<bool(qint64, qint64)>* f;
        bool parado = false;
    } progresso{&request.progress};
    if (request.progress) {
        // libcurl leaves progress calls off unless this is set to 0.
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &progresso);
        // The plus sign makes the lambda a plain function pointer, which a variadic call needs.
        // libcurl gives the total first, the caller's function takes it second; the total is 0
        // while unknown. Returning 1 aborts the transfer.
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION,
                         +[](void* p, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) -> int {
                             auto* pr = static_cast<Progresso*>(p);
                             if ((*pr->f)(qint64(now), qint64(total))) return 0;
                             pr->parado = true;
                             return 1;
                         });
    }
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate names the host asked for.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps libcurl from using signals for time-outs, which would not suit a program with threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Bounds the whole transfer, connecting included. For libcurl 0 would mean no limit, so 0 and
    // below become 15 seconds.
    curl_easy_setopt(c, CURLOPT_TIMEOUT, long(request.timeoutSeconds > 0 ? request.timeoutSeconds : 15));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT,
                     long(request.timeoutSeconds > 0 ? request.timeoutSeconds : 15));
    CurlAnswer answer;
    // Zero or less falls back to 1 MiB (1,048,576 bytes).
    answer.max = request.maxAnswerBytes > 0 ? request.maxAnswerBytes : (1 << 20);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &CurlCollect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &answer);
    // A request without a body goes out as a GET.
    if (!request.body.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        // libcurl keeps the pointer and does not copy, so request.body must stay unchanged until
        // the transfer ends. The explicit size lets the body contain zero bytes.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.constData());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, long(request.body.size()));
    }
    curl_slist* headers = nullptr;
    for (const auto& [name, value] : request.headers)
        headers = curl_slist_append(headers, (name + ": " + value).constData());
    // The list is not copied by libcurl either, so it is freed only on leaving the function.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> ownHeaders(headers, &curl_slist_free_all);
    if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);

    const CURLcode rc = curl_easy_perform(c);
    // The strings belong to the handle and are copied while it still exists.
    const auto fill = [&] {
        long status = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        out.status = int(status);
        char* efectivo = nullptr;
        if (curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &efectivo) == CURLE_OK && efectivo)
            out.finalUrl = QString::fromUtf8(efectivo);
        char* tipo = nullptr;
        if (curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &tipo) == CURLE_OK && tipo) out.contentType = tipo;
    };
    // Tested before rc, because stopping in a callback makes libcurl return an error code as well.
    // With keepPartial the body is cut at the bound: at a maximum of 10 with 8 bytes held, a block
    // of 5 adds 2.
    if (answer.tooLarge) {
        if (request.keepPartial) {
            fill();
            out.ok = true;
            out.truncated = true;
            out.body = std::move(answer.body);
            return out;
        }
        out.error = QStringLiteral("A resposta do serviço é demasiado grande.");
        return out;
    }
    // What came before the stop is handed over, but ok is not set.
    if (progresso.parado) {
        fill();
        out.stopped = true;
        out.body = std::move(answer.body);
        out.error = QStringLiteral("O pedido foi interrompido.");
        return out;
    }
    if (rc == CURLE_TOO_MANY_REDIRECTS) {
        out.error = QString::fromUtf8("O endereço foi redireccionado mais de %1 vezes.").arg(request.maxRedirects);
        return out;
    }
    if (rc != CURLE_OK) {
        // A time-out has a full sentence of its own and leaves reason unset.
        if (rc == CURLE_OPERATION_TIMEDOUT) {
            out.error = QStringLiteral("O serviço não respondeu a tempo.");
        } else {
            out.reason = ContactFailureReason(rc);
            out.error = QString::fromUtf8("Não foi possível contactar o serviço: %1.").arg(out.reason);
        }
        return out;
    }
    fill();
    out.ok = true;
    out.body = std::move(answer.body);
    return out;
}

} // namespace kv::net
