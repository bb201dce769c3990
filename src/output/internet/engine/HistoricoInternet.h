#pragma once

// The browser tab's history: addresses in the order first visited, a revisited address
// taking its old place, nothing ever removed.

#include <QString>
#include <QStringList>

namespace kv {

class THistoricoInternet {
public:
    // Before each navigation: the address is appended when new; either way it becomes
    // the current position.
    void Visitar(const QString& endereco);
    int Posicao() const { return m_posicao; } // -1 before the first page
    const QStringList& Enderecos() const { return m_enderecos; }
    QString Actual() const { return m_posicao >= 0 ? m_enderecos.at(m_posicao) : QString(); }
    // The entries before and after the current position, nearest first.
    QStringList Anteriores() const;
    QStringList Seguintes() const;
    bool PodeRecuar() const { return m_posicao > 0; }
    bool PodeAvancar() const { return m_posicao >= 0 && m_posicao < m_enderecos.size() - 1; }
    // The addresses "Back" and "Next" go to; empty when there is none.
    QString Anterior() const { return PodeRecuar() ? m_enderecos.at(m_posicao - 1) : QString(); }
    QString Seguinte() const { return PodeAvancar() ? m_enderecos.at(m_posicao + 1) : QString(); }

private:
    QStringList m_enderecos;
    int m_posicao = -1;
};

} // namespace kv
