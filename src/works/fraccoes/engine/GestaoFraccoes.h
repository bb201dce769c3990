#pragma once

// The building units of the current works and the payment plan, notes, attachments and
// requests of the current unit,
// without their window: the works list the units follow, the unit's payment lines, the
// rights of 20020 on every change, a new row's defaults, the buyer's check before a unit
// is saved, the received date that follows the "received" tick, the highlight toggle,
// and the unit read again when its lines change what it received.

#include <QDate>
#include <QObject>
#include <QVariant>

#include <memory>

class TMyDM;
class TUserAcessos;

namespace kv {

class AnexoBlob;
class AnexosNotasBinding;
class DataSet;
class FibDataSet;

class TGestaoFraccoes : public QObject {
    Q_OBJECT
public:
    static constexpr int kMenu = 20020;
    explicit TGestaoFraccoes(TMyDM& dm, QObject* parent = nullptr);
    ~TGestaoFraccoes() override;

    FibDataSet& Obras() const { return *m_obras; }
    FibDataSet& Unidades() const { return *m_unidades; }
    FibDataSet& Pagamentos() const { return *m_pagamentos; }
    // The current unit's notes and attachments (the works' own tables, by the unit).
    FibDataSet& Notas() const { return *m_notas; }
    FibDataSet& Anexos() const { return *m_anexos; }
    // What the unit's buyer asked for.
    FibDataSet& Pedidos() const { return *m_pedidos; }
    AnexosNotasBinding& NotasFicheiros() const { return *m_notasBinding; }
    AnexosNotasBinding& AnexosFicheiros() const { return *m_anexosBinding; }

    // The works, the last unit of the first works and its payment lines; false (the error
    // told) when they cannot be read.
    bool Abrir();
    void Fechar();
    // The works shown; its units and their lines follow.
    bool IrParaObra(const QVariant& id);
    QVariant ObraId() const;
    // The works list moved (by its box): the units and lines of the works now current.
    void SeguirObra() { abrirUnidades(); }
    // The works' units read again ("&Refresh"), on the same unit (the last when it is gone),
    // its lines following; a unit being typed is left alone (false).
    bool LerUnidades();

    // The current payment line's highlight switched and saved.
    void AlternarRealce();
    // The current unit's payment lines read again (changed elsewhere), on the same line.
    void LerLinhasDaUnidade();

    // "Today" for new rows and received dates (tests fix it).
    QDate hoje = QDate::currentDate();

private:
    void abrirUnidades();
    void abrirPagamentos();
    void recusarSemUnidade();

    TMyDM& m_dm;
    std::unique_ptr<TUserAcessos> m_rights;
    FibDataSet* m_obras;
    FibDataSet* m_unidades;
    FibDataSet* m_pagamentos;
    FibDataSet* m_notas;
    FibDataSet* m_anexos;
    FibDataSet* m_pedidos;
    std::unique_ptr<AnexoBlob> m_anexosBlob;
    std::unique_ptr<AnexosNotasBinding> m_notasBinding, m_anexosBinding;
    bool m_aSeguir = false;
};

} // namespace kv
