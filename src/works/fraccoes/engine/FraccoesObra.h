#pragma once

// What every unit of a works holds, seen together: the units' notes, attachments, buyer
// requests and payment plans, each a snapshot of the works read again on demand; the
// highlight of a payment switched from there under the rights to change; the unit
// states with their colours and the works' units as chart categories.

#include "works/fraccoes/engine/Fraccoes.h"

#include <QHash>
#include <QObject>
#include <QVariant>

#include <memory>

class TMyDM;
class TUserAcessos;

namespace kv {

class FibDataSet;

class TFraccoesObra : public QObject {
    Q_OBJECT
public:
    // The look-up lists of the unit states, typologies, sellers and banks, kept current by Ler.
    static constexpr const char* kListaEstados = "FraccoesEstados";
    static constexpr const char* kListaTipologias = "FraccoesTipologias";
    static constexpr const char* kListaVendedores = "FraccoesVendedores";
    // The banks a mortgage names.
    static constexpr const char* kListaBancos = "FraccoesBancos";

    explicit TFraccoesObra(TMyDM& dm, QObject* parent = nullptr);
    ~TFraccoesObra() override;

    FibDataSet& Notas() const { return *m_notas; }
    FibDataSet& Anexos() const { return *m_anexos; }
    FibDataSet& Pedidos() const { return *m_pedidos; }
    FibDataSet& Pagamentos() const { return *m_pagamentos; }

    // The works' lists read (again); none for no works. The states and typologies too.
    void Ler(const QVariant& obraId);
    void Fechar();

    // The current works-wide payment's highlight switched and saved: false (and nothing
    // changed) without the right to change or on an empty list.
    bool AlternarRealce();

    const QVector<TEstadoFraccao>& Estados() const { return m_estados; }
    const QHash<int, QString>& Tipologias() const { return m_tipologias; }
    // The grid style of a state (its colours, registered under that name), or none for
    // a state unknown or not given.
    QString EstiloEstado(const QVariant& estadoId) const;

private:
    void lerTabelas();

    TMyDM& m_dm;
    std::unique_ptr<TUserAcessos> m_rights;
    FibDataSet* m_notas;
    FibDataSet* m_anexos;
    FibDataSet* m_pedidos;
    FibDataSet* m_pagamentos;
    QVector<TEstadoFraccao> m_estados;
    QHash<int, QString> m_tipologias;
};

} // namespace kv
