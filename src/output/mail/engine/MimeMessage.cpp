// GLib names a struct member "signals", which Qt defines as a macro: GMime comes first,
// and this file is built on its own (no precompiled header, no unity batch).
#include <gmime/gmime.h>

#include "output/mail/engine/MimeMessage.h"

#include <memory>
#include <mutex>

namespace kv {

namespace {

// GMime has to be initialised once before its first use. The once_flag lets ParseMimeMessage call
// this on each message, from whichever thread, without initialising twice.
void InitGMime() {
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

struct GFree {
    void operator()(void* p) const { g_free(p); }
};
using GText = std::unique_ptr<char, GFree>;

// For objects this code owns a reference to, such as the streams, the parser and the parsed
// message. What GMime's getters return (a part's content, the body, the date) is borrowed from its
// owner and stays a raw pointer: releasing it here would drop a reference that belongs to the
// message.
struct Unref {
    void operator()(void* p) const {
        if (p) g_object_unref(p);
    }
};
template <typename T> using GRef = std::unique_ptr<T, Unref>;

// A missing header or file name arrives as a null pointer and becomes an empty string, so callers
// need only isEmpty().
QString Utf8(const char* text) {
    return text ? QString::fromUtf8(text) : QString();
}

// The parser nests a call per multipart: count the part headers before handing it a
// message, so that no message can exhaust the stack.
bool TooManyParts(const QByteArray& raw) {
    // Compared without regard to case, and only at the start of a line. Body text that begins the
    // same way counts too, so the limit is twice kMaxMimeParts: 1000 such lines pass and the
    // 1001st refuses the message.
    static const QByteArray kHeader("content-type:");
    int count = 0;
    qsizetype at = 0;
    while (at < raw.size()) {
        const qsizetype end = raw.indexOf('\n', at);
        const qsizetype stop = end < 0 ? raw.size() : end;
        // The length test comes first, so a short last line is not compared past the end of the
        // buffer.
        if (stop - at >= kHeader.size() &&
            qstrnicmp(raw.constData() + at, kHeader.constData(), kHeader.size()) == 0 &&
            ++count > kMaxMimeParts * 2)
            return true;
        at = stop + 1;
    }
    return false;
}

// The FALSE asks for names as readable text instead of RFC 2047 encoded words. A null list gives
// an empty one.
QStringList Addresses(InternetAddressList* list) {
    QStringList out;
    if (!list) return out;
    const int n = internet_address_list_length(list);
    for (int i = 0; i < n; ++i) {
        GText text(internet_address_to_string(internet_address_list_get_address(list, i), nullptr, FALSE));
        out << Utf8(text.get());
    }
    return out;
}

// A plain part yields its content with the transfer encoding (base64, for instance) undone. Any
// other object, such as an enclosed message, is written out whole as MIME text.
QByteArray Content(GMimeObject* object) {
    GRef<GMimeStream> stream(g_mime_stream_mem_new());
    if (GMIME_IS_PART(object)) {
        GMimeDataWrapper* wrapper = g_mime_part_get_content(GMIME_PART(object));
        if (wrapper) g_mime_data_wrapper_write_to_stream(wrapper, stream.get());
    } else {
        g_mime_object_write_to_stream(object, nullptr, stream.get());
    }
    // The byte array belongs to the stream, which is released on return, so the bytes are copied
    // out.
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.get()));
    return QByteArray(reinterpret_cast<const char*>(bytes->data), qsizetype(bytes->len));
}

// Visits the body depth first and sorts each leaf into a text body, an HTML body or an attachment.
// When Walk answers false, `out` keeps what was gathered up to then.
struct Walker {
    TMimeMessage& out;
    QString& error;
    int parts = 0;

    bool Walk(GMimeObject* object, int depth) {
        // The body itself is depth 0, so depth 16 passes and 17 is refused. Multiparts count as
        // parts too: the 501st object stops the walk.
        if (depth > kMaxMimeDepth || ++parts > kMaxMimeParts) {
            error = QStringLiteral("A mensagem tem demasiadas partes.");
            return false;
        }
        if (GMIME_IS_MULTIPART(object)) {
            GMimeMultipart* multipart = GMIME_MULTIPART(object);
            const int n = g_mime_multipart_get_count(multipart);
            for (int i = 0; i < n; ++i)
                if (!Walk(g_mime_multipart_get_part(multipart, i), depth + 1)) return false;
            return true;
        }
        // An enclosed message is kept as one attachment and not entered, so its text cannot be
        // taken for the body of the outer one.
        if (GMIME_IS_MESSAGE_PART(object)) {
            out.attachments.push_back({QStringLiteral("mensagem.eml"), Content(object)});
            return true;
        }
        if (!GMIME_IS_PART(object)) return true;
        GMimePart* part = GMIME_PART(object);
        const QString name = Utf8(g_mime_part_get_filename(part));
        GMimeContentType* type = g_mime_object_get_content_type(object);
        const bool plain = g_mime_content_type_is_type(type, "text", "plain");
        const bool html = g_mime_content_type_is_type(type, "text", "html");
        // A file name alone makes an attachment: a named text/plain part is saved as a file, not
        // shown as the body.
        const bool attachment = g_mime_part_is_attachment(part) || !name.isEmpty();
        if (!attachment && GMIME_IS_TEXT_PART(object) &&
            ((plain && out.textBody.isEmpty()) || (html && out.htmlBody.isEmpty()))) {
            GText text(g_mime_text_part_get_text(GMIME_TEXT_PART(object)));
            // Lines end in CRLF on the wire; the program's texts end them in LF.
            (plain ? out.textBody : out.htmlBody) =
                Utf8(text.get()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            return true;
        }
        if (!attachment && (plain || html)) return true; // a further alternative of a body
        out.attachments.push_back({name.isEmpty() ? QStringLiteral("anexo") : name, Content(object)});
        return true;
    }
};

} // namespace

bool ParseMimeMessage(const QByteArray& raw, TMimeMessage& out, QString& error) {
    out = TMimeMessage();
    error.clear();
    if (raw.size() > kMaxMimeBytes) {
        error = QStringLiteral("A mensagem é demasiado grande.");
        return false;
    }
    if (TooManyParts(raw)) {
        error = QStringLiteral("A mensagem tem demasiadas partes.");
        return false;
    }
    InitGMime();
    GRef<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(raw.constData(), size_t(raw.size())));
    GRef<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    GRef<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
    if (!message) {
        error = QStringLiteral("A mensagem recebida não pode ser lida.");
        return false;
    }
    const QStringList from = Addresses(g_mime_message_get_from(message.get()));
    out.from = from.join(QStringLiteral(", "));
    out.to = Addresses(g_mime_message_get_addresses(message.get(), GMIME_ADDRESS_TYPE_TO));
    out.cc = Addresses(g_mime_message_get_addresses(message.get(), GMIME_ADDRESS_TYPE_CC));
    out.bcc = Addresses(g_mime_message_get_addresses(message.get(), GMIME_ADDRESS_TYPE_BCC));
    out.subject = Utf8(g_mime_message_get_subject(message.get()));
    // Without a date in the message, out.date stays invalid.
    if (GDateTime* date = g_mime_message_get_date(message.get()))
        out.date = QDateTime::fromSecsSinceEpoch(g_date_time_to_unix(date));
    out.receipt =
        g_mime_object_get_header(GMIME_OBJECT(message.get()), "Disposition-Notification-To") != nullptr;
    // A message with headers and no body is still a success.
    GMimeObject* body = g_mime_message_get_mime_part(message.get());
    if (!body) return true;
    Walker walker{out, error};
    return walker.Walk(body, 0);
}

} // namespace kv
