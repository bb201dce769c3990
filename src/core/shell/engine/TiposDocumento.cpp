/*
 * Builds the SQL condition for the document types a user may issue and runs it into a list of code
 * and name lines. The condition travels with its bound values, so any query that gives TAB_TIPODOC
 * the alias T can use both.
 */
#include "core/shell/engine/TiposDocumento.h"

#include "core/session/engine/MainModule.h"

using namespace kv::db;

kv::SqlCondition CondicaoTiposEmissao(int userId, int destino, int tipoDoc) {
    kv::SqlCondition c;
    // A negative side adds neither the test nor its parameter, so types of both sides pass.
    if (destino >= 0) {
        c.sql = QStringLiteral("(T.DESTINO = :TE_DESTINO) AND ");
        c.params.insert(QStringLiteral("TE_DESTINO"), destino);
    }
    // The outer brackets keep the OR inside the AND chain. A type listing only other users is left
    // out.
    c.sql += QStringLiteral("(T.INACTIVO = 0) AND (T.TIPO_DOC = :TE_TIPO_DOC) AND (T.DOC_EMISSAO = 1) AND ("
                            "EXISTS (SELECT 1 FROM TAB_TIPODOC_USERS TTU WHERE TTU.CODIGO = T.CODIGO "
                            "AND TTU.USER_ID = :TE_USER_ID) OR "
                            "NOT EXISTS (SELECT 1 FROM TAB_TIPODOC_USERS TTU WHERE TTU.CODIGO = T.CODIGO))");
    c.params.insert(QStringLiteral("TE_TIPO_DOC"), tipoDoc);
    c.params.insert(QStringLiteral("TE_USER_ID"), userId);
    return c;
}

bool CarregarTiposDocumento(Database& company, int userId, int destino, int tipoDoc, QStringList& list) {
    list.clear();
    const kv::SqlCondition c = CondicaoTiposEmissao(userId, destino, tipoDoc);
    Transaction tr(company, TransactionOptions::reading());
    Query q(tr, QStringLiteral("SELECT T.CODIGO, T.DESIGNACAO FROM TAB_TIPODOC T WHERE ") + c.sql +
                    QStringLiteral(" ORDER BY T.CODIGO"));
    for (auto it = c.params.begin(); it != c.params.end(); ++it) q.setParam(it.key(), it.value());
    q.execute();
    while (q.next()) list << q.value(0).toString().trimmed() + QLatin1Char('=') + q.value(1).toString();
    return !list.isEmpty();
}

bool CarregarTiposDocumento(int userId, int destino, int tipoDoc, QStringList& list) {
    // Cleared before the connection test, so that a failed call leaves no earlier types behind.
    list.clear();
    TMyDM* dm = CurrentDataModule();
    if (!dm || !dm->WorkConnected()) return false;
    return CarregarTiposDocumento(dm->WorkDatabase(), userId, destino, tipoDoc, list);
}
