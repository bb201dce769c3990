#include "platform/db/FbClient.h"

#include <ibase.h>

#include <QByteArray>
#include <vector>

namespace kv::db::fb {

Firebird::IMaster* master() {
    // Asking keeps the engine's ICU short cut in every program that uses the client.
    static Firebird::IMaster* m = (icuInMemory(), Firebird::fb_get_master_interface());
    return m;
}

Firebird::IUtil* util() {
    static Firebird::IUtil* u = master()->getUtilInterface();
    return u;
}

Firebird::IProvider* provider() {
    static Firebird::IProvider* p = master()->getDispatcher();
    return p;
}

Firebird::IStatus* Status::threadStatus() {
    struct Holder {
        Firebird::IStatus* status = master()->getStatus();
        ~Holder() { status->dispose(); }
    };
    thread_local Holder holder;
    return holder.status;
}

namespace {

ErrorKind classify(const std::vector<long>& codes) {
    // The most specific code anywhere in the vector decides; deadlock comes first
    // in an update conflict, for instance.
    for (long c : codes) {
        switch (c) {
        case isc_foreign_key: return ErrorKind::ForeignKey;
        case isc_unique_key_violation:
        case isc_no_dup: return ErrorKind::UniqueViolation;
        case isc_check_constraint:
        case isc_not_valid:
        case isc_not_valid_for:
        case isc_not_valid_for_var: return ErrorKind::Check;
        case isc_except:
        case isc_except2: return ErrorKind::Exception;
        case isc_update_conflict:
        case isc_lock_conflict:
        case isc_lock_timeout: return ErrorKind::UpdateConflict;
        case isc_network_error:
        case isc_net_read_err:
        case isc_net_write_err:
        case isc_lost_db_connection:
        case isc_shutdown:
        case isc_att_shutdown: return ErrorKind::LostConnect;
        case isc_login:
        case isc_no_priv: return ErrorKind::Security;
        default: break;
        }
    }
    for (long c : codes) {
        switch (c) {
        case isc_deadlock: return ErrorKind::UpdateConflict;
        case isc_io_error:
        case isc_unavailable:
        case isc_bad_db_format:
        case isc_lock_dir_access:
        case isc_shutinprog:
        case isc_instance_conflict: return ErrorKind::Unavailable;
        default: break;
        }
    }
    return ErrorKind::Other;
}

} // namespace

DbError toDbError(const Firebird::IStatus* status, const QString& statement) {
    const ISC_STATUS* vec = status->getErrors();
    std::vector<long> codes;
    // A user exception comes as "exception <number>", then its name as the first text
    // after it ("E_..."), then its message.
    QString exceptionName;
    bool nameNext = false;
    for (const ISC_STATUS* p = vec; *p != isc_arg_end;) {
        const ISC_STATUS arg = *p++;
        if (arg == isc_arg_gds) {
            codes.push_back(static_cast<long>(*p++));
            if ((codes.back() == isc_except || codes.back() == isc_except2) && exceptionName.isEmpty())
                nameNext = true;
        } else if (arg == isc_arg_string && nameNext) {
            exceptionName = QString::fromUtf8(reinterpret_cast<const char*>(*p++)).trimmed();
            nameNext = false;
        } else if (arg == isc_arg_cstring) {
            p += 2;
        } else {
            ++p;
        }
    }
    char buf[1024];
    QString text;
    const ISC_STATUS* walk = vec;
    bool first = true;
    while (fb_interpret(buf, sizeof buf, &walk) > 0) {
        if (!first) text += QLatin1Char('\n');
        // Server texts come in the connection's character set; ours is ISO8859_1
        // by default, and UTF-8 when the engine writes its own messages.
        const QByteArray raw(buf);
        const QString decoded = QString::fromUtf8(raw);
        text += decoded.contains(QChar::ReplacementCharacter) ? QString::fromLatin1(raw) : decoded;
        first = false;
    }
    const long sqlCode = isc_sqlcode(vec);
    const long gds = codes.empty() ? 0 : codes.front();
    DbError error(classify(codes), text, sqlCode, gds, statement, exceptionName);
    error.setCodes(std::move(codes));
    return error;
}

} // namespace kv::db::fb
