/*
 * Keeps the dated follow-up entries of a budget in a dataset tied to the budget's master by its
 * four key fields. The constructor wires everything but leaves the link off; Preparar readies the
 * fields and write statements, and SetActive then turns the link on or off. Each insert, edit or
 * delete first passes a rights check, and each post stamps the budget's key and the current user.
 * A separate function reads the list of users from the main database.
 */
#include "budgets/engine/OrcEvolucao.h"

#include "budgets/BudgetsSql.h"
#include "core/CoreSql.h"
#include "core/common/engine/FibDataSets.h"
#include "core/common/engine/MasterDetail.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/LookupLists.h"
#include "platform/data/Messages.h"
#include "platform/db/Db.h"

TOrcEvolucao::TOrcEvolucao(TMyDM& dm, kv::DataSet& master, int menuId, QObject* parent)
    : QObject(parent), m_dm(dm), m_master(master), m_menuId(menuId) {
    // Its own transactions with auto-commit: an entry never waits for the budget's save.
    Dados = kv::NewFIBDataSet(this, dm.WorkDatabase());
    Dados->setObjectName(QStringLiteral("ibtDocEvolucao"));
    Dados->setSelectSql(BudgetsSql("OrcEvolucao.Entradas"));
    Dados->setUpdateTableName(QStringLiteral("ORCAMENTOS_EVOLUCAO"));
    Dados->setKeyFields(QStringLiteral("ID"));
    Dados->setKeyGenerator(QStringLiteral("ID"), QStringLiteral("GEN_ORCAMENTOS_EVOLUCAO_ID"));
    using Chave = kv::TMasterDetailLink::Key;
    Ligacao = new kv::TMasterDetailLink(master, *Dados,
                                        {Chave{QStringLiteral("TIPO_DOC"), QStringLiteral("TIPO_DOC")},
                                         Chave{QStringLiteral("SERIE"), QStringLiteral("SERIE")},
                                         Chave{QStringLiteral("ANO"), QStringLiteral("ANO")},
                                         Chave{QStringLiteral("NUMERO"), QStringLiteral("NUMERO")}},
                                        this);
    Ligacao->SetMasterNotSavedMessage(QStringLiteral("Guarde o documento primeiro!!"));
    Ligacao->SetActive(false);

    // A refused right ends the action with the rights' own message.
    const auto direito = [this](bool (TUserAcessos::*verificar)(int, bool)) {
        // The returned handler holds its own copy of the member pointer, so it stays valid after
        // the constructor's local direito is gone. The rights object is built on each event, and
        // the throw from a before-event stops the action before the row changes.
        return [this, verificar](kv::DataSet&) {
            TUserAcessos acessos(m_dm);
            if (!(acessos.*verificar)(m_menuId, false)) throw kv::Abort();
        };
    };
    Dados->beforeInsert.add(direito(&TUserAcessos::Cria));
    Dados->beforeEdit.add(direito(&TUserAcessos::Altera));
    Dados->beforeDelete.add(direito(&TUserAcessos::Elimina));
    Dados->onNewRecord.add([this](kv::DataSet& ds) {
        // The clock is read once, so date and time belong to the same instant even around
        // midnight.
        const QDateTime agora = Relogio ? Relogio() : QDateTime::currentDateTime();
        ds.setValue(QStringLiteral("USER_ID"), m_dm.UserID);
        ds.setValue(QStringLiteral("DATA"), agora.date());
        // Rebuilt from hour, minute and second to drop the milliseconds: 14:05:09.734 is stored as
        // 14:05:09.
        ds.setValue(QStringLiteral("HORA"),
                    QTime(agora.time().hour(), agora.time().minute(), agora.time().second()));
    });
    // Whoever last wrote the entry is its user; the budget's key is the master's (the
    // link sets it too).
    Dados->beforePost.add([this](kv::DataSet& ds) {
        for (const char* c : {"NUMERO", "TIPO_DOC", "ANO", "SERIE"})
            ds.setValue(QString::fromLatin1(c), m_master.value(QString::fromLatin1(c)));
        // Set again here because onNewRecord runs only for new rows: an entry created by user 3
        // and later edited by user 7 ends with 7.
        ds.setValue(QStringLiteral("USER_ID"), m_dm.UserID);
    });
}

TOrcEvolucao::~TOrcEvolucao() = default;

void TOrcEvolucao::Preparar() {
    Dados->prepareFields();
    Dados->generateModifySql();
}

void TOrcEvolucao::SetActive(bool active) {
    if (!active) {
        Ligacao->SetActive(false);
        // Switching the link off is followed by an explicit close, so no entries stay open while
        // inactive.
        Ligacao->Close();
        return;
    }
    Ligacao->SetActive(true);
}

bool TOrcEvolucao::IsActive() const {
    return Ligacao->IsActive();
}

kv::LookupList UtilizadoresDaEvolucao(TMyDM& dm) {
    kv::LookupList utilizadores;
    try {
        kv::db::Transaction tr(dm.MainDatabase(), kv::db::TransactionOptions::reading());
        kv::db::Query q(tr, CoreSql("UsersAdmin.SelectUsers"));
        q.execute();
        while (q.next()) utilizadores.add(q.value(0), q.value(1).toString());
        // Reached only when every row was read; a DbError before it skips the commit and is
        // reported below, while other exceptions go on to the caller.
        tr.commit();
    } catch (const kv::db::DbError& e) {
        kv::ReportError(e.message());
    }
    return utilizadores;
}
