#include "budgets/engine/MedicoesMovs.h"

#include "platform/db/Db.h"

using namespace kv::db;

TMedicoesMovs::TMedicoesMovs(Database& database) : TProcLancamento(database) {}

TMedicoesMovs::TMedicoesMovs(Database& database, Transaction& transaction)
    : TProcLancamento(database, transaction) {}

TMedicoesMovs::~TMedicoesMovs() = default;

bool TMedicoesMovs::Processar(int nDoc, int aDoc, const QString& tDoc, const QString& sDoc, int delta) {
    return Executar(m_processar, QStringLiteral("PROCESSAR_MEDICAO"),
                    {{QStringLiteral("NUMERO"), nDoc},
                     {QStringLiteral("ANO"), aDoc},
                     {QStringLiteral("SERIE"), sDoc},
                     {QStringLiteral("TIPO_DOC"), tDoc},
                     {QStringLiteral("DELTA"), delta}},
                    true);
}

QString TMedicoesMovs::MensagemRecusa() {
    return QStringLiteral(
        "O auto não foi lançado no orçamento: excede o saldo ou o orçamento não está adjudicado.");
}
