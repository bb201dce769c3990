/*
 * Keeps a digital archive as a master dataset of records with two dependent ones, notes and
 * attached files. Handlers installed by the constructor check rights, stamp rows and copy the
 * master's key into new dependent rows. Abrir opens the master, and seguirRegisto reloads the
 * notes and files for its current row, then again as the master moves or is saved. A file's
 * content waits in m_conteudo between the attachment row's beforePost and afterPost.
 */
#include "works/arquivo/engine/ArquivoDigital.h"

#include "core/common/engine/Anexos.h"
#include "core/common/engine/RowAccess.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/DataSet.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "platform/db/DbError.h"
#include "works/WorksSql.h"

namespace kv {

// The datasets are children of this object, so QObject deletes them after the members are gone;
// m_linhaAnexo, which refers to m_anexos, therefore goes before its dataset.
TArquivoDigital::TArquivoDigital(TMyDM& dm, QObject* parent)
    : QObject(parent), m_dm(dm), m_rights(std::make_unique<TUserAcessos>(dm)) {
    m_registos = new FibDataSet(dm.WorkDatabase(), this);
    m_registos->setObjectName(QStringLiteral("ibtArquivo"));
    m_registos->setSelectSql(WorksSql("Arquivo.Registos"));
    m_registos->setUpdateTableName(QStringLiteral("ARQUIVO"));
    // A record is identified by ID and SERIE together, which is why notes and files carry both
    // PARENT_ID and PARENT_SERIE. Their own key is ID alone.
    m_registos->setKeyFields(QStringLiteral("ID;SERIE"));
    m_registos->setKeyGenerator(QStringLiteral("ID"), QStringLiteral("GEN_ARQUIVO_ID"));

    m_notas = new FibDataSet(dm.WorkDatabase(), this);
    m_notas->setObjectName(QStringLiteral("ibtArquivoNotas"));
    m_notas->setSelectSql(WorksSql("Arquivo.Notas"));
    m_notas->setUpdateTableName(QStringLiteral("ARQUIVO_NOTAS"));
    m_notas->setKeyFields(QStringLiteral("ID"));
    m_notas->setKeyGenerator(QStringLiteral("ID"), QStringLiteral("GEN_ARQUIVO_NOTAS_ID"));

    // The files' content is not read with the list: it goes by the row's ID, once the
    // row is written.
    m_anexos = new FibDataSet(dm.WorkDatabase(), this);
    m_anexos->setObjectName(QStringLiteral("ibtArquivoAnexos"));
    m_anexos->setSelectSql(WorksSql("Arquivo.Anexos"));
    m_anexos->setUpdateTableName(QStringLiteral("ARQUIVO_ANEXOS"));
    m_anexos->setKeyFields(QStringLiteral("ID"));
    m_anexos->setKeyGenerator(QStringLiteral("ID"), QStringLiteral("GEN_ARQUIVO_ANEXOS_ID"));
    m_linhaAnexo = std::make_unique<DataSetRow>(*m_anexos);
    m_blob = std::make_unique<AnexoBlobTableOwn>(dm.WorkDatabase(), QStringLiteral("ARQUIVO_ANEXOS"));
    m_conteudo = std::make_unique<AnexoConteudo>();

    // The three datasets share the rights of one menu entry, kMenu. Throwing Abort from a
    // before-handler stops the operation.
    for (FibDataSet* ds : {m_registos, m_notas, m_anexos}) {
        ds->beforeInsert.add([this, ds](DataSet&) {
            if (ds != m_registos) recusarSemRegisto();
            if (!m_rights->Cria(kMenu)) throw Abort();
        });
        ds->beforeEdit.add([this](DataSet&) {
            if (!m_rights->Altera(kMenu)) throw Abort();
        });
        // The right comes first, so the confirmation is asked only of users who may delete.
        ds->beforeDelete.add([this](DataSet&) {
            if (!m_rights->Elimina(kMenu)) throw Abort();
            if (!AskConfirm(QStringLiteral("Quer mesmo eliminar este registo?"))) throw Abort();
        });
        ds->beforePost.add([this, ds](DataSet&) { carimbar(*ds); });
    }
    m_registos->onNewRecord.add([this](DataSet& ds) {
        // One clock reading feeds both fields; two readings around midnight could pair the old
        // date with the new time.
        const QDateTime t = agora();
        ds.setValue(QStringLiteral("SERIE"), QStringLiteral("-"));
        ds.setValue(QStringLiteral("DATA"), t.date());
        ds.setValue(QStringLiteral("HORA"), t.time());
        // Public unless its creator says otherwise.
        ds.setValue(QStringLiteral("PRIVADO"), 0);
    });
    m_notas->onNewRecord.add([this](DataSet& ds) {
        const QDateTime t = agora();
        // The master row is already saved at this point, as beforeInsert turns down a note without
        // one, so both key parts exist.
        ds.setValue(QStringLiteral("PARENT_ID"), m_registos->value(QStringLiteral("ID")));
        ds.setValue(QStringLiteral("PARENT_SERIE"), m_registos->value(QStringLiteral("SERIE")));
        ds.setValue(QStringLiteral("DATA"), t.date());
        ds.setValue(QStringLiteral("HORA"), t.time());
    });
    m_anexos->onNewRecord.add([this](DataSet& ds) {
        ds.setValue(QStringLiteral("PARENT_ID"), m_registos->value(QStringLiteral("ID")));
        ds.setValue(QStringLiteral("PARENT_SERIE"), m_registos->value(QStringLiteral("SERIE")));
    });
    // The file is read while its row can still be kept in editing; its content is
    // stored (or cleared) once the row is written.
    m_anexos->beforePost.add([this](DataSet&) {
        if (!m_dm.Anexos().AnexosBeforePost(*m_linhaAnexo, *m_conteudo)) throw Abort();
    });
    m_anexos->afterPost.add([this](DataSet&) {
        // Emptying m_conteudo before storing means that a failure in the store call cannot leave
        // this content behind for a later post.
        const AnexoConteudo conteudo = std::exchange(*m_conteudo, AnexoConteudo());
        m_dm.Anexos().AnexosAfterPost(*m_blob, *m_linhaAnexo, conteudo);
    });
    // Drops content already read for a row whose save was given up.
    m_anexos->afterCancel.add([this](DataSet&) {
        *m_conteudo = AnexoConteudo();
        m_dm.Anexos().AnexosAfterCancel(*m_linhaAnexo);
    });

    // Notes and files follow the current record.
    for (DataSet::Handler* h : {&m_registos->afterScroll, &m_registos->afterPost, &m_registos->afterCancel,
                                &m_registos->afterDelete, &m_registos->afterInsert})
        h->add([this](DataSet&) { seguirRegisto(); });
}

// Runs while m_linhaAnexo and m_anexos still exist; m_dm is used here too, so it must outlive this
// object.
TArquivoDigital::~TArquivoDigital() {
    m_dm.Anexos().AnexosAfterCancel(*m_linhaAnexo);
}

// Stops a note or file from being added without a saved master row to point to. A master in Insert
// state is refused, while one being edited passes, since its row is already stored.
void TArquivoDigital::recusarSemRegisto() {
    if (!m_registos->active() || m_registos->state() == DataSetState::Insert || m_registos->isEmpty()) {
        ReportWarning(QStringLiteral("Guarde o registo principal primeiro!!"));
        throw Abort();
    }
}

// Who created a row and when, on its first save; who changed it last and when, on the
// others. The database keeps the creation stamps whatever a later save sends.
void TArquivoDigital::carimbar(FibDataSet& ds) {
    const QDateTime t = agora();
    // Called from beforePost, where the state still tells a first save from a later one and the
    // stamps can go out with the row.
    if (ds.state() == DataSetState::Insert) {
        ds.setValue(QStringLiteral("CRIADO_POR"), m_dm.UserID);
        ds.setValue(QStringLiteral("CRIADO_EM"), t);
    } else {
        ds.setValue(QStringLiteral("ALTERADO_POR"), m_dm.UserID);
        ds.setValue(QStringLiteral("ALTERADO_EM"), t);
    }
}

// Closes first, so it can also be called to reload, which discards unsaved edits. It starts on the
// last record. A database error is recorded and gives false; other exceptions pass through to the
// caller.
bool TArquivoDigital::Abrir() {
    try {
        Fechar();
        m_registos->setParam(QStringLiteral("USER_ID"), m_dm.UserID);
        for (FibDataSet* ds : {m_registos, m_notas, m_anexos}) {
            ds->prepareFields();
            ds->generateModifySql();
        }
        m_registos->open();
        m_registos->last();
        // Called directly so that the notes and files get opened whether or not last() moved the
        // row.
        seguirRegisto();
        return true;
    } catch (const db::DbError& e) {
        m_dm.RecordFIBError(e);
    }
    Fechar();
    return false;
}

// Pending edits are cancelled, not posted; the dependent datasets are handled before the master.
void TArquivoDigital::Fechar() {
    for (FibDataSet* ds : {m_anexos, m_notas, m_registos}) {
        if (ds->isEditing()) ds->cancel();
        ds->close();
    }
}

// Reopens notes and files with the current master key: a record with ID 12 and SERIE "-" gives
// PARENT_ID 12 and PARENT_SERIE "-". Without a saved master row both parameters are null, yet the
// datasets are still opened and so stay active. A note or file row still being edited is cancelled
// here, so post it before moving or saving the master.
void TArquivoDigital::seguirRegisto() {
    const bool haRegisto =
        m_registos->active() && !m_registos->isEmpty() && m_registos->state() != DataSetState::Insert;
    for (FibDataSet* ds : {m_notas, m_anexos}) {
        if (ds->isEditing()) ds->cancel();
        ds->close();
        ds->setParam(QStringLiteral("PARENT_ID"),
                     haRegisto ? m_registos->value(QStringLiteral("ID")) : QVariant());
        ds->setParam(QStringLiteral("PARENT_SERIE"),
                     haRegisto ? m_registos->value(QStringLiteral("SERIE")) : QVariant());
        ds->open();
    }
}

// Returns false before Abrir has opened the files. Opening a file also needs a row, either a
// listed one or a new one still being edited in an empty list; other buttons go straight to the
// attachment service, whose result is returned.
bool TArquivoDigital::AccaoFicheiro(int botao) {
    if (!m_anexos->active()) return false;
    if (botao == AnexosService::OpenFile && m_anexos->isEmpty() && !m_anexos->isEditing()) return false;
    return m_dm.Anexos().ExecuteAnexosTableAction(m_linhaAnexo.get(), m_blob.get(), botao);
}

} // namespace kv
