/*
 * Moves events between the agenda and iCalendar files. ParaAgenda and ParaFicheiro do the work,
 * and a flag on each separates synchronising from plain import or export. Both read the file on
 * disk before any database work, then run in Correr, which clears the result at the start of each
 * run and turns a refusal thrown inside the unit into an erro. Events are paired by syncId, which
 * ParaFicheiro creates and saves for those that have none.
 */
#include "output/agenda/engine/AgendaTroca.h"

#include "core/session/engine/MainModule.h"
#include "platform/db/Transaction.h"
#include "platform/db/UnitOfWork.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>
#include <stdexcept>

namespace kv::agenda {

namespace {

// A refusal inside a unit of work: rolled back, then answered.
struct Recusa {
    QString motivo;
};

// What a file's copy brings to the stored event; its users, owner and colour stay.
void CopiarDoFicheiro(TEvento& alvo, const TEvento& f) {
    alvo.tipo = f.tipo;
    alvo.inicio = f.inicio;
    alvo.fim = f.fim;
    // Only the all-day bit comes from the file; the stored event's other option bits stay as they
    // were.
    alvo.opcoes = (alvo.opcoes & ~kDiaInteiro) | (f.opcoes & kDiaInteiro);
    alvo.titulo = f.titulo;
    alvo.recorrenciaInfo = f.recorrenciaInfo;
    alvo.local = f.local;
    alvo.mensagem = f.mensagem;
    alvo.lembreteMinutos = f.lembreteMinutos;
    alvo.estado = f.estado;
}

void GuardarComFilhos(TAgendaDados& dados, db::Transaction& tr, TEvento& e, const QVector<TEvento>& filhos) {
    // The parent is saved first because the children need its id, which a new event has only after
    // Guardar has set it.
    dados.Guardar(tr, e);
    if (e.tipo != TipoEvento::Padrao) return;
    // Children are copied one by one, so the list read from the file stays as it was if the unit
    // runs again. Their id of 0 makes them new rows, which is why ParaAgenda deletes the old
    // children of a paired event beforehand.
    for (TEvento c : filhos) {
        c.id = 0;
        c.parentId = e.id;
        c.userId = e.userId;
        c.utilizadores = e.utilizadores;
        dados.Guardar(tr, c);
    }
}

template <typename F> TResultadoTroca Correr(TMyDM& dm, F&& unidade) {
    TResultadoTroca r;
    try {
        db::runWithRetry(dm.MainDatabase(), [&](db::Transaction& tr) {
            // The unit may run more than once, and without this reset the counts of an abandoned
            // run would be added to the next.
            r = {};
            unidade(tr, r);
        });
    } catch (const Recusa& x) {
        r = {};
        r.erro = x.motivo;
    } catch (const std::invalid_argument& x) {
        // Counts gathered before the exception describe work that was rolled back, so only the
        // reason is returned. Other exception types pass on to the caller.
        r = {};
        r.erro = QString::fromStdString(x.what());
    }
    return r;
}

TResultadoTroca ParaAgenda(TMyDM& dm, const QString& caminho, const QTimeZone& zona, bool actualizar) {
    const TCalendarioLido lido = LerFicheiroICalendar(caminho, zona);
    if (!lido.erro.isEmpty()) return {lido.erro};
    TAgendaDados dados(dm, zona);
    return Correr(dm, [&](db::Transaction& tr, TResultadoTroca& r) {
        for (const TEventoLido& l : lido.eventos) {
            // An id of 0 means that no event of the user is paired with this UID. A paired one is
            // rewritten when actualizar is set and otherwise left alone.
            const int id = dados.PorSyncId(tr, l.evento.syncId);
            if (id == 0) {
                TEvento e = l.evento;
                e.id = 0;
                e.userId = dm.UserID;
                e.utilizadores = {dm.UserID};
                GuardarComFilhos(dados, tr, e, l.filhos);
                ++r.adicionados;
            } else if (actualizar) {
                // Starts from the stored row, so that whatever CopiarDoFicheiro does not touch
                // survives the update.
                TEvento e = dados.Evento(tr, id);
                CopiarDoFicheiro(e, l.evento);
                dados.ApagarFilhos(tr, id);
                GuardarComFilhos(dados, tr, e, l.filhos);
                ++r.actualizados;
            }
        }
    });
}

TResultadoTroca ParaFicheiro(TMyDM& dm, const QString& caminho, const QTimeZone& zona, bool manterOutros) {
    QByteArray existente;
    if (manterOutros && QFileInfo::exists(caminho)) {
        QFile f(caminho);
        if (!f.open(QIODevice::ReadOnly))
            return {QStringLiteral("Não foi possível abrir o ficheiro \"%1\".").arg(caminho)};
        if (f.size() > kMaxBytesICal) return {QStringLiteral("O ficheiro iCalendar tem mais de 16 MB.")};
        // One byte beyond the limit is asked for, so a file that grew after the size check arrives
        // over the limit instead of being cut to fit it.
        existente = f.read(kMaxBytesICal + 1);
        // An empty file is a new one.
        if (existente.trimmed().isEmpty()) existente.clear();
    }
    TAgendaDados dados(dm, zona);
    return Correr(dm, [&](db::Transaction& tr, TResultadoTroca& r) {
        QVector<TEventoLido> proprios = dados.LerProprios(tr);
        // An event goes out with its UID, kept so that the next exchange pairs it.
        for (TEventoLido& l : proprios) {
            if (!l.evento.syncId.isEmpty()) continue;
            l.evento.syncId = QUuid::createUuid().toString(QUuid::WithoutBraces);
            dados.Guardar(tr, l.evento);
        }
        QString erro;
        const QByteArray texto = EscreverICalendar(proprios, zona, existente, &erro);
        // Thrown, not returned, so that the UIDs saved just above are rolled back together with
        // the refusal.
        if (!erro.isEmpty()) throw Recusa{erro};
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // write leaves the previous file whole.
        QSaveFile f(caminho);
        if (!f.open(QIODevice::WriteOnly) || f.write(texto) != texto.size() || !f.commit())
            throw Recusa{QStringLiteral("Não foi possível escrever o ficheiro \"%1\": %2")
                             .arg(caminho, f.errorString())};
        r.escritos = static_cast<int>(proprios.size());
    });
}

} // namespace

TResultadoTroca SincronizarAgendaComFicheiro(TMyDM& dm, const QString& caminho, const QTimeZone& zona) {
    return ParaAgenda(dm, caminho, zona, true);
}

TResultadoTroca SincronizarFicheiroComAgenda(TMyDM& dm, const QString& caminho, const QTimeZone& zona) {
    return ParaFicheiro(dm, caminho, zona, true);
}

TResultadoTroca ImportarDeFicheiro(TMyDM& dm, const QString& caminho, const QTimeZone& zona) {
    return ParaAgenda(dm, caminho, zona, false);
}

TResultadoTroca ExportarParaFicheiro(TMyDM& dm, const QString& caminho, const QTimeZone& zona) {
    return ParaFicheiro(dm, caminho, zona, false);
}

} // namespace kv::agenda
