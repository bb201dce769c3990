#include "core/shell/engine/TiposDocumento.h"

#include "core/session/engine/MainModule.h"

using namespace kv::db;

bool CarregarTiposDocumento(Database& company, int userId, int destino, int tipoDoc, QStringList& list) {
    list.clear();
    QString sql = QStringLiteral("SELECT T.CODIGO, T.DESIGNACAO FROM TAB_TIPODOC T WHERE ");
    if (destino >= 0) sql += QStringLiteral("T.DESTINO = :DESTINO AND ");
    sql += QStringLiteral("T.INACTIVO = 0 AND T.TIPO_DOC = :TIPO_DOC AND T.DOC_EMISSAO = 1 AND ("
                          "EXISTS (SELECT 1 FROM TAB_TIPODOC_USERS TTU WHERE TTU.CODIGO = T.CODIGO "
                          "AND TTU.USER_ID = :USER_ID) OR "
                          "NOT EXISTS (SELECT 1 FROM TAB_TIPODOC_USERS TTU WHERE TTU.CODIGO = T.CODIGO)) "
                          "ORDER BY T.CODIGO");
    Transaction tr(company, TransactionOptions::reading());
    Query q(tr, sql);
    if (destino >= 0) q.setParam(QStringLiteral("DESTINO"), destino);
    q.setParam(QStringLiteral("TIPO_DOC"), tipoDoc);
    q.setParam(QStringLiteral("USER_ID"), userId);
    q.execute();
    while (q.next()) list << q.value(0).toString().trimmed() + QLatin1Char('=') + q.value(1).toString();
    return !list.isEmpty();
}

bool CarregarTiposDocumento(int userId, int destino, int tipoDoc, QStringList& list) {
    list.clear();
    TMyDM* dm = CurrentDataModule();
    if (!dm || !dm->WorkConnected()) return false;
    return CarregarTiposDocumento(dm->WorkDatabase(), userId, destino, tipoDoc, list);
}
