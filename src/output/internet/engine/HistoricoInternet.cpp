/*
 * Keeps visited addresses in one list with a current position; going back to a known address only
 * moves that position, so later entries stay, and before any visit both neighbour lists come out
 * empty.
 */
#include "output/internet/engine/HistoricoInternet.h"

namespace kv {

void THistoricoInternet::Visitar(const QString& endereco) {
    int i = m_enderecos.indexOf(endereco);
    if (i < 0) {
        m_enderecos << endereco;
        i = int(m_enderecos.size()) - 1;
    }
    m_posicao = i;
}

QStringList THistoricoInternet::Anteriores() const {
    QStringList r;
    for (int i = m_posicao - 1; i >= 0; --i) r << m_enderecos.at(i);
    return r;
}

QStringList THistoricoInternet::Seguintes() const {
    QStringList r;
    if (m_posicao < 0) return r;
    for (int i = m_posicao + 1; i < m_enderecos.size(); ++i) r << m_enderecos.at(i);
    return r;
}

} // namespace kv
