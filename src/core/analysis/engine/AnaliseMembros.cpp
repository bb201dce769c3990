#include "core/analysis/engine/AnaliseMembros.h"

#include "core/session/engine/MainModule.h"
#include "platform/data/NamedSql.h"

QString TextoDaAnalise(TMyDM& dm, const TAnaliseMembro& membro) {
    const QString guardado = membro.query.isEmpty() ? QString() : dm.GetQuery(membro.query);
    if (!guardado.trimmed().isEmpty()) return guardado;
    return membro.sql && membro.sql->contains(membro.query) ? (*membro.sql)(membro.query) : QString();
}

int TipoRelatorioDaCategoria(int categoria) {
    switch (categoria) {
    case 0:
    case 3:
    case 5:
        return 11;
    case 1:
        return 13;
    case 2:
        return 12;
    case 4:
        return 14;
    case 6:
    case 7:
        return 15;
    case 8:
        return 16; // measurement reports
    case 9:
        return 17; // productions
    case 11:
        return 20; // inventories
    default:
        return 0;
    }
}

TAnaliseMembros& TAnaliseMembros::instance() {
    static TAnaliseMembros membros;
    return membros;
}

void TAnaliseMembros::add(const TAnaliseMembro& membro) {
    for (TAnaliseMembro& m : m_membros)
        if (m.chave == membro.chave) {
            m = membro;
            return;
        }
    m_membros.append(membro);
}

const TAnaliseMembro* TAnaliseMembros::find(const QString& chave) const {
    for (const TAnaliseMembro& m : m_membros)
        if (m.chave == chave) return &m;
    return nullptr;
}
