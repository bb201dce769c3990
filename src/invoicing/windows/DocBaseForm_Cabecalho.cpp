// The header's reactions every family shares: the entity (its defaults, display and
// delivery addresses), the works, the currency, the date's rate and due date, the
// payment condition's discount, the warehouse, and the moves through entities and works.
#include "invoicing/windows/DocBaseForm.h"

#include "core/common/engine/FibDataSets.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocKind.h"
#include "invoicing/InvoicingSql.h"
#include "invoicing/engine/CabecalhoDoc.h"
#include "invoicing/engine/CamposLinha.h"
#include "core/forms/windows/TreePopupField.h"
#include "invoicing/windows/InputQueryForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/LookupLists.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/MessageBoxes.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QToolButton>
#include <QTreeWidget>
#include <QDate>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <algorithm>

using kv::camposlinha::Txt;

namespace {

const QString kEntidadeEmFalta = QStringLiteral("ENTIDADE NÃO DEFINIDA OU NÃO ENCONTRADA!");

// The ID beside `actual` in a table of entities or works (by ID): 0 the first, 1 the one
// before, 2 the one after, 3 the last; without a current one, the first. At either end
// the current one stays.
QVariant Mover(TMyDM& dm, QObject* dono, const QString& tabela, const QVariant& actual, int direccao) {
    // The direction is the index into this table, so the order of the four names must match the
    // arrows, which pass 0 to 3.
    static const char* const kPassos[] = {"DocFact.NavegarPrimeiro", "DocFact.NavegarAnterior",
                                          "DocFact.NavegarSeguinte", "DocFact.NavegarUltimo"};
    // Without a current ID the steps before and after have nothing to start from, so they become
    // the first. The reset also means no ID is bound below, which the test on directions 1 and 2
    // depends on.
    if (actual.isNull() && (direccao == 1 || direccao == 2)) direccao = 0;
    std::unique_ptr<kv::FibDataSet> ds(kv::NewFIBDataSet(dono, dm.WorkDatabase()));
    // The clamp keeps the index inside the four entries: -1 reads as 0 and 7 as 3.
    ds->setSelectSql(InvoicingSql(kPassos[std::clamp(direccao, 0, 3)]));
    // An SQL parameter cannot stand for a table name, so the table goes in as a macro, while the
    // ID is a real parameter.
    ds->setMacro(QStringLiteral("TN"), tabela);
    if (direccao == 1 || direccao == 2) ds->setParam(QStringLiteral("ID"), actual);
    ds->open();
    // No row means there is no neighbour on that side. The result can still be null, when there
    // was no current one and the table is empty, so the callers test it before writing.
    return ds->isEmpty() ? actual : ds->value(QStringLiteral("ID"));
}



// The fields whose change recalculates: carriage (VAT rows and totals) and the
// withholding and final discounts (every line).
bool RecalculaTotais(const QString& campo) {
    return campo == QLatin1String("PORTES") || campo == QLatin1String("IVA_PORTES_ID");
}
// The answer is also the ACompleto argument of RecalcularLinhas: DESCONTO_FINAL gives true, while
// PORTES passes the other test alone and gives false. The comparison is case-sensitive, so the
// names must come in capitals.
bool RecalculaLinhas(const QString& campo) {
    for (const char* c :
         {"IRS_DEDUZIR", "DESCONTO_FINAL", "DESCONTO_PONTOS", "DESCONTO_FINANCEIRO", "DESCONTO_COMERCIAL"})
        if (campo == QLatin1String(c)) return true;
    return false;
}

} // namespace


// Writes ENTIDADE_ID and nothing else. The name, address, currency and payment condition belong to
// EntidadeChanged, which CampoDoCabecalho runs for that field.
void TDocBaseForm::NavegarEntidades(int direccao) {
    if (!Documento || !LinhasEditaveis()) return;
    try {
        const QVariant id =
            Mover(DataModule(), this, TDocKind::Entidades(ModoClientes ? teCliente : teFornecedor),
                  Tabelas->Master->value(QStringLiteral("ENTIDADE_ID")), direccao);
        if (!id.isNull()) Tabelas->Master->setValue(QStringLiteral("ENTIDADE_ID"), id);
    } catch (const std::exception& e) {
        kv::ReportError(kv::ui::ErrorText(e));
    }
}

void TDocBaseForm::NavegarObras(int direccao) {
    if (!Documento || !LinhasEditaveis()) return;
    try {
        const QVariant id = Mover(DataModule(), this, QStringLiteral("OBRAS"),
                                  Tabelas->Master->value(QStringLiteral("OBRA_ID")), direccao);
        if (!id.isNull()) Tabelas->Master->setValue(QStringLiteral("OBRA_ID"), id);
    } catch (const std::exception& e) {
        kv::ReportError(kv::ui::ErrorText(e));
    }
}

// Puts the four arrows inside the row of each key field, tied to the method that moves that key. A
// family that lacks one of the fields, or whose field is not laid out in a horizontal row, goes
// without its arrows.
void TDocBaseForm::AcrescentarNavegacaoChaves() {
    const std::pair<TLookupField*, void (TDocBaseForm::*)(int)> chaves[] = {
        {EntidadeField, &TDocBaseForm::NavegarEntidades}, {ObraField, &TDocBaseForm::NavegarObras}};
    for (const auto& [campo, navegar] : chaves) {
        auto* h = campo ? qobject_cast<QHBoxLayout*>(campo->layout()) : nullptr;
        if (!h) continue;
        const char* const setas[] = {"«", "‹", "›", "»"};
        const char* const dicas[] = {"Primeiro", "Anterior", "Seguinte", "Último"};
        for (int d = 0; d < 4; ++d) {
            auto* t = new QToolButton;
            t->setText(QString::fromUtf8(setas[d]));
            t->setToolTip(QString::fromUtf8(dicas[d]));
            t->setObjectName(campo->objectName() + QStringLiteral("Navegar%1").arg(d));
            // The method pointer is copied by name because a structured binding cannot be captured
            // directly in C++17, and d is copied because the loop variable is gone by the time of
            // the click.
            connect(t, &QToolButton::clicked, this, [this, navegar = navegar, d] { (this->*navegar)(d); });
            // Position 0 keeps the field's first widget, so the arrows take places 1 to 4 and push
            // whatever followed to the right.
            h->insertWidget(1 + d, t);
        }
    }
}

// Builds the box in the holder, with its clearing button, and fills the tree once. A failed read
// is reported and the box is still returned, so callers get a usable pointer either way.
TTreePopupField* TDocBaseForm::CriarArvoreRubricas(QWidget* holder) {
    auto* arvore = new TTreePopupField(*Tabelas->Master, QStringLiteral("RUBRICA_ID"), holder);
    arvore->setObjectName(QStringLiteral("RubricaField"));
    auto* h = new QHBoxLayout(holder);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(arvore, 1);
    auto* limpar = new QToolButton;
    limpar->setObjectName(QStringLiteral("btnLimparRubrica"));
    limpar->setText(QStringLiteral("X"));
    connect(limpar, &QToolButton::clicked, this, [this, arvore] {
        kv::FibDataSet* m = Tabelas ? Tabelas->Master : nullptr;
        // As every "X" of the header: only a document being changed.
        if (!m || !m->active() || !m->isEditing() || !Documento || Documento->IsDocEstadoLocked() ||
            !LinhasEditaveis())
            return;
        m->setValue(QStringLiteral("RUBRICA_ID"), QVariant());
        arvore->Show();
    });
    h->addWidget(limpar);
    try {
        // This dataset lives until the end of the block, so Load has to take all it needs from it
        // here.
        std::unique_ptr<kv::FibDataSet> rubricas(kv::NewFIBDataSet(nullptr, DataModule().WorkDatabase()));
        rubricas->setReadOnly(true);
        rubricas->setSelectSql(InvoicingSql("DocFact.ArvoreRubricas"));
        arvore->Load(*rubricas);
        QTreeWidget* t = arvore->Tree();
        // The top-level headings are set in bold to stand apart from the items below them.
        for (int i = 0; i < t->topLevelItemCount(); ++i) {
            QFont f = t->topLevelItem(i)->font(0);
            f.setBold(true);
            t->topLevelItem(i)->setFont(0, f);
        }
        t->expandAll();
    } catch (const std::exception& e) {
        kv::ReportError(kv::ui::ErrorText(e));
    }
    // The box follows the document shown.
    kv::FibDataSet* m = Tabelas->Master;
    // The listener is held by the dataset and nothing here removes it when the box is destroyed.
    // The QPointer turns null at that moment, so a later change of field does not reach a dead
    // widget.
    m->onFieldChange.add([arvore = QPointer<TTreePopupField>(arvore)](kv::Field& f) {
        if (arvore && f.name().compare(QLatin1String("RUBRICA_ID"), Qt::CaseInsensitive) == 0) arvore->Show();
    });
    return arvore;
}

// Sends a changed header field to its reaction. The guards drop changes that come from the program
// and not from the user: a reaction already running, a document loading, calculating, being
// skipped or saved, or one that is not open for editing.
void TDocBaseForm::CampoDoCabecalho(const QString& campo) {
    if (m_reagindo || !Documento || Documento->IsWorking() || Documento->IsDocLoading() || _SkipDocActive ||
        _SaveDocActive || !LinhasEditaveis())
        return;
    if (campo == QLatin1String("ENTIDADE_ID")) {
        EntidadeChanged();
        // The check comes after EntidadeChanged, which may have refused the ID, so the document is
        // asked for its entity and the field is not.
        if (!Documento->Entidade().isNull()) CheckCCBloqueada(true);
    } else if (campo == QLatin1String("OBRA_ID")) {
        ObraChanged();
    } else if (campo == QLatin1String("MOEDA_ID")) {
        MoedaChanged();
    } else if (campo == QLatin1String("COND_PAG_ID")) {
        // The origin date counts as the document's date on the supplier side alone; on the
        // customer side its change does nothing here.
        CondPagChanged();
    } else if (campo == QLatin1String("DATA") || (campo == QLatin1String("DATA_ORIGEM") && !ModoClientes)) {
        DataDoDocumentoChanged();
    } else if (campo == QLatin1String("ARMAZEM_ID")) {
        ArmazemChanged();
    } else if (RecalculaTotais(campo) || RecalculaLinhas(campo)) {
        const TReagindo r(m_reagindo);
        // Carriage passes false and the discounts true, so a change of PORTES spares the complete
        // calculation of the lines.
        RecalcularLinhas(RecalculaLinhas(campo));
    }
}

// Hands the chosen ID to the document, then brings the header into line with the entity found. The
// order matters: the entity's defaults go into the header first, because the payment condition
// handled afterwards may be one of them.
void TDocBaseForm::EntidadeChanged() {
    kv::FibDataSet* m = Tabelas->Master;
    const TReagindo r(m_reagindo);
    QVariant id = m->value(QStringLiteral("ENTIDADE_ID"));
    // Text that is no number is no entity.
    bool numero = true;
    // "12" converts and is looked up, "12a" does not and reaches the document as null. A null ID
    // skips the test and goes through as it is.
    if (!id.isNull()) id.toString().trimmed().toLongLong(&numero);
    Documento->SetEntidade(numero ? id : QVariant());
    const bool editar = LinhasEditaveis();
    kv::DataSet* e = Tabelas->Entidades;
    // The document's own answer is tested, not the ID typed, since a number may still belong to no
    // entity.
    if (!Documento->Entidade().isNull()) {
        if (editar) {
            // A one-off customer's fields, where the kind has them.
            for (const char* c : {"ENTIDADE_NOME", "ENTIDADE_MORADA", "ENTIDADE_NIF", "ENTIDADE_CODPOSTAL",
                                  "ENTIDADE_LOCALIDADE"})
                if (m->findField(QString::fromLatin1(c))) m->setValue(QString::fromLatin1(c), QVariant());
            // An inactive entity brings none of its defaults to the header: the return comes
            // before the currency, the payment condition and the addresses.
            if (e->value(QStringLiteral("INACTIVO")).toBool()) {
                lblEntidadeNome->setText(QStringLiteral("ENTIDADE INACTIVA!"));
                meDadosEntidade->clear();
                setWindowTitle(FormTitle + QStringLiteral(" - ") + lblEntidadeNome->text());
                return;
            }
            // The call fills the header from the entity and returns the currency to use, which the
            // document must be told of separately.
            Documento->SetMoeda(AplicarEntidadeAoCabecalho(*m, *e, Tabelas->CfgGeral));
        }
        MostrarEntidade();
        {
            // The payment condition's reaction is its own.
            m_reagindo = false;
            CondPagChanged();
            // CondPagChanged puts the flag back as it found it, which here is false, so it is
            // raised again to cover the writes still made under this reaction.
            m_reagindo = true;
        }
        // The addresses hang on the entity's PK, not on the ID the user types.
        AbrirMoradasEntidade(e->value(QStringLiteral("PK")));
    } else {
        // An id that is no entity of this side is not kept.
        if (!m->value(QStringLiteral("ENTIDADE_ID")).isNull() && editar)
            m->setValue(QStringLiteral("ENTIDADE_ID"), QVariant());
        MostrarEntidade(true);
    }
    ActualizarTituloMoeda();
    MasterBinder->refresh();
}

// The entity's label, address and the window title, from the document as it is.
void TDocBaseForm::MostrarEntidade(bool emFalta) {
    kv::FibDataSet* m = Tabelas->Master;
    kv::DataSet* e = Tabelas->Entidades;
    const QVariant id =
        m->active() && m->findField(QStringLiteral("ENTIDADE_ID")) ? m->value(QStringLiteral("ENTIDADE_ID")) : QVariant();
    // LocateEntidade also places the entity table on the right row, and the texts below are read
    // from that row.
    if (!id.isNull() && Documento->LocateEntidade(id)) {
        const QString nome = Txt(e, "NOME");
        lblEntidadeNome->setText(QLatin1Char(' ') + nome);
        setWindowTitle(FormTitle + QStringLiteral(" - ") + nome);
        // Pairs of which nothing is known leave no line.
        auto par = [](const QString& a, const QString& b) {
            // With "1000" and "Lisboa" the line is "1000 - Lisboa"; with both empty it is empty
            // and is removed below. If one of the two is known, the dash stays.
            return a.isEmpty() && b.isEmpty() ? QString() : a + QStringLiteral(" - ") + b;
        };
        QStringList linhas{nome, Txt(e, "MORADA"), par(Txt(e, "CODPOSTAL"), Txt(e, "LOCALIDADE")),
                           par(Txt(e, "DISTRITO"), Txt(e, "PAIS")), QStringLiteral("NIF: ") + Txt(e, "NIF")};
        // Removes the lines left empty, so an entity without address shows no gap. The NIF line
        // stays even without a number, because its label is part of the text.
        linhas.removeAll(QString());
        meDadosEntidade->setPlainText(linhas.join(QLatin1Char('\n')));
        meDadosEntidade->moveCursor(QTextCursor::Start);
        return;
    }
    meDadosEntidade->clear();
    // Without a known entity, the name typed for a one-off customer comes next, then the
    // missing-entity message if the caller asked for it, and otherwise a blank label with the
    // plain title.
    const QString generico = m->active() ? Txt(m, "ENTIDADE_NOME") : QString();
    if (!generico.isEmpty()) {
        lblEntidadeNome->setText(generico);
        meDadosEntidade->setPlainText(QStringList{Txt(m, "ENTIDADE_MORADA"),
                                                  Txt(m, "ENTIDADE_CODPOSTAL") + QStringLiteral("  -  ") +
                                                      Txt(m, "ENTIDADE_LOCALIDADE"),
                                                  QString(), QStringLiteral("NIF: ") + Txt(m, "ENTIDADE_NIF")}
                                          .join(QLatin1Char('\n')));
    } else if (emFalta) {
        lblEntidadeNome->setText(kEntidadeEmFalta);
    } else {
        // A document without entity yet.
        lblEntidadeNome->clear();
        setWindowTitle(FormTitle);
        return;
    }
    setWindowTitle(FormTitle + QStringLiteral(" - ") + lblEntidadeNome->text());
}

// Loads the delivery addresses of one entity and publishes them as the list the combo reads. It
// does not touch the address stored in the document.
void TDocBaseForm::AbrirMoradasEntidade(const QVariant& pk) {
    // A family without delivery addresses (stock documents) has none to open.
    if (!ibtEntidadesMoradas || !lcbMoradasEntrega || !meMoradaEntrega) return;
    kv::LookupList lista;
    try {
        // The query is closed before its parameter changes, and with a null key it stays closed.
        ibtEntidadesMoradas->close();
        ibtEntidadesMoradas->setParam(QStringLiteral("CODIGO"), pk);
        if (!pk.isNull()) {
            ibtEntidadesMoradas->open();
            lista =
                kv::LookupListOf(*ibtEntidadesMoradas, QStringLiteral("ID"), QStringLiteral("DESIGNACAO"));
            ibtEntidadesMoradas->first();
        }
    } catch (const std::exception& e) {
        kv::ReportError(kv::ui::ErrorText(e));
    }
    // The list is published even when empty, so after a null key or a failed read the previous
    // entity's addresses are no longer offered. The selection is cleared for the same reason: its
    // ID belonged to the old list.
    kv::LookupRegistry::instance().set(QString::fromLatin1(kListaMoradas), lista);
    lcbMoradasEntrega->setValue(QVariant());
    meMoradaEntrega->clear();
}

// Shows the address picked in the combo. The box is emptied first, so a choice that is null or not
// found leaves it blank.
void TDocBaseForm::MoradaEntregaChanged() {
    meMoradaEntrega->clear();
    const QVariant escolhida = lcbMoradasEntrega->value();
    kv::FibDataSet* a = ibtEntidadesMoradas;
    if (escolhida.isNull() || !a->active() || a->isEmpty() || !a->locate(QStringLiteral("ID"), escolhida))
        return;
    meMoradaEntrega->setPlainText(
        QStringList{Txt(a, "MORADA"), Txt(a, "CODPOSTAL") + QStringLiteral("  -  ") + Txt(a, "LOCALIDADE"),
                    Txt(a, "DISTRITO"), Txt(a, "PAIS")}
            .join(QLatin1Char('\n')));
}

// Shows the text kept in the document itself, which is independent of the entity's address list.
void TDocBaseForm::MostrarMoradaEntrega() {
    kv::FibDataSet* m = Tabelas ? Tabelas->Master : nullptr;
    meMoradaEntrega->setPlainText(m && m->active() ? m->value(QStringLiteral("MORADA_ENTREGA")).toString()
                                                   : QString());
}

void TDocBaseForm::LimparMoradaEntrega() {
    if (!Documento || Documento->IsDocEstadoLocked() || !LinhasEditaveis()) return;
    // The field is emptied before MostrarMoradaEntrega, which reads it back into the box.
    Tabelas->Master->setValue(QStringLiteral("MORADA_ENTREGA"), QVariant());
    lcbMoradasEntrega->setValue(QVariant());
    MostrarMoradaEntrega();
}

void TDocBaseForm::ObraChanged() {
    kv::FibDataSet* m = Tabelas->Master;
    const TReagindo r(m_reagindo);
    QVariant obra = m->value(QStringLiteral("OBRA_ID"));
    bool numero = true;
    if (!obra.isNull()) obra.toString().trimmed().toLongLong(&numero);
    kv::FibDataSet* o = Tabelas->Obras;
    // A successful locate also leaves the works table on the row whose NOME and CLIENTE_ID are
    // read below.
    const bool existe = !obra.isNull() && numero && o->active() && o->locate(QStringLiteral("ID"), obra);
    if (!obra.isNull() && !existe) {
        // An id that is no works is not kept.
        m->setValue(QStringLiteral("OBRA_ID"), QVariant());
        obra = QVariant();
    }
    Documento->SetObra(obra);
    lblObraNome->setText(existe ? QLatin1Char(' ') + Txt(o, "NOME") : QStringLiteral(" "));
    if (!ModoClientes || !existe || !LinhasEditaveis()) return;
    // The works' customer is the document's.
    const QVariant cliente = o->value(QStringLiteral("CLIENTE_ID"));
    // When the customer is already the document's, nothing is written, and the header values
    // changed since the entity was chosen survive. A null ENTIDADE_ID converts to 0 and so differs
    // from a customer with a real number.
    if (cliente.isNull() || cliente.toLongLong() == m->value(QStringLiteral("ENTIDADE_ID")).toLongLong())
        return;
    // The write happens with the flag raised, so CampoDoCabecalho ignores it. EntidadeChanged is
    // then called by hand, with the flag lowered because it raises its own.
    m->setValue(QStringLiteral("ENTIDADE_ID"), cliente);
    m_reagindo = false;
    EntidadeChanged();
    m_reagindo = true;
    CheckCCBloqueada(true);
}

void TDocBaseForm::MoedaChanged() {
    kv::FibDataSet* m = Tabelas->Master;
    const TReagindo r(m_reagindo);
    const QString moeda = Txt(m, "MOEDA_ID");
    Documento->SetMoeda(moeda);
    ActualizarTituloMoeda();
    // If the document did not take the currency, its own differs from the header's, and the header
    // gets the currency of the general configuration.
    if (Documento->Moeda() != moeda && LinhasEditaveis())
        m->setValue(QStringLiteral("MOEDA_ID"), Txt(Tabelas->CfgGeral, "MOEDA_ID"));
    MasterBinder->refresh();
}

// With EUR in the header the title reads "Total em EUR:", and without a currency it falls back to
// the general wording. Families without this label are skipped.
void TDocBaseForm::ActualizarTituloMoeda() {
    if (!lblTituloTotal) return;
    const QString moeda = Tabelas && Tabelas->Master->active() ? Txt(Tabelas->Master, "MOEDA_ID") : QString();
    lblTituloTotal->setText(moeda.isEmpty() ? QStringLiteral("Total na Moeda:")
                                            : QStringLiteral("Total em %1:").arg(moeda));
}

// Asks for the rate by hand, starting from the document's current one. Without the user's
// permission, or when the question is cancelled, the rate and the lines stay as they were.
void TDocBaseForm::AlterarCambio() {
    TMyDM& dm = DataModule();
    if (!Documento || !dm.GetUserField(dm.UserID, QStringLiteral("DOC_ALTERA_CAMBIO")).toBool()) return;
    double cambio = Documento->Cambio();
    TInputQueryForm* f = EnsureInputQueryForm();
    if (!f || !f->Execute(QStringLiteral("Cambio do Documento"),
                          QStringLiteral("Indique um valor para o cambio"), cambio))
        return;
    Documento->SetCambio(cambio);
    RecalcularLinhas(true);
    MasterBinder->refresh();
}

void TDocBaseForm::DataDoDocumentoChanged() {
    TCambioDaData cambio = TCambioDaData::Igual;
    {
        // The block ends the guard before the rate is asked for, so the question and its
        // calculation do not run under it. If the work fails, the method leaves without
        // refreshing.
        const TReagindo r(m_reagindo);
        if (!DataModule().Guard([&] { cambio = AplicarDataAoCabecalho(*Documento, DataModule()); })) return;
    }
    // No rate on that date: the user who may change rates types it.
    if (cambio == TCambioDaData::EmFalta) AlterarCambio();
    // A missing rate is not handled here, since AlterarCambio already recalculates when a rate is
    // given.
    if (cambio == TCambioDaData::Alterado) {
        ActualizarMargemPercent();
        ActualizarTotais();
    }
    MasterBinder->refresh();
}

// Follows the payment condition: due date, financial discount, then the lines. EntidadeChanged
// calls it directly too, so it repeats the checks that CampoDoCabecalho makes for a typed change.
void TDocBaseForm::CondPagChanged() {
    if (_UpDateCondPagChangeActive || !LinhasEditaveis() || !Documento || Documento->IsDocEstadoLocked() ||
        _SaveDocActive || Documento->IsWorking())
        return;
    _UpDateCondPagChangeActive = true;
    const bool antes = m_reagindo;
    m_reagindo = true;
    // The destructor lowers both flags on every way out, including the early return below and an
    // exception. The m_reagindo flag goes back to its earlier value, not simply to false, because
    // a caller may have had it raised.
    struct Fim {
        TDocBaseForm* f;
        bool antes;
        ~Fim() {
            f->_UpDateCondPagChangeActive = false;
            f->m_reagindo = antes;
        }
    } fim{this, antes};
    kv::FibDataSet* m = Tabelas->Master;
    // A kind without payment conditions (stock documents) has nothing to follow.
    if (!m->findField(QStringLiteral("COND_PAG_ID"))) return;
    // The condition as chosen: the due date may empty it again.
    const QVariant cond = m->value(QStringLiteral("COND_PAG_ID"));
    ActualizarVencimento();
    // A document type that ignores final discounts keeps its DESCONTO_FINANCEIRO untouched. For
    // the others a failed read leaves the variable null, and the field is emptied.
    if (!Tabelas->TiposDoc->value(QStringLiteral("IGNORA_DESCONTOS_FINAIS")).toBool()) {
        QVariant desconto;
        try {
            desconto = DescontoFinanceiroDaCondicao(DataModule().WorkDatabase(), cond, ModoClientes);
        } catch (const std::exception& e) {
            kv::ReportError(kv::ui::ErrorText(e));
        }
        m->setValue(QStringLiteral("DESCONTO_FINANCEIRO"), desconto);
    }
    // The discount written above does not start a calculation by itself, as m_reagindo is raised,
    // so the complete one is asked for here.
    RecalcularLinhas(true);
    MasterBinder->refresh();
}

void TDocBaseForm::ActualizarVencimento() {
    if (Documento) Documento->UpdateVencimento();
}

// Passes the header's warehouse on to the lines. Errors are caught inside, so the grid's updates
// and the cursor are restored after a failure as well; override cursors stack, and each one set
// needs its restore.
void TDocBaseForm::ArmazemChanged() {
    const TReagindo r(m_reagindo);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    LinhasGridView->setUpdatesEnabled(false);
    try {
        Documento->ChangeArmazemLinhas(Tabelas->Master->value(QStringLiteral("ARMAZEM_ID")));
    } catch (const std::exception& e) {
        kv::ReportError(kv::ui::ErrorText(e));
    }
    LinhasGridView->setUpdatesEnabled(true);
    QApplication::restoreOverrideCursor();
}

// The common gate of the header's reactions: the document is being inserted or edited and is not
// marked as in use.
bool TDocBaseForm::LinhasEditaveis() const {
    return (EmInsercao() || EmEdicao()) && !m_emUso;
}

void TDocBaseForm::RecalcularLinhas(bool ACompleto) {
    if (!Documento || !Tabelas) return;
    kv::MemTable* l = Tabelas->MemLinhas;
    // The calculation may move the current line, so the place is kept and restored. A closed or
    // empty table has no place to keep, and the default bookmark skips the return.
    const kv::Bookmark marca = l->active() && !l->isEmpty() ? l->bookmark() : kv::Bookmark{};
    LinhasGridView->setUpdatesEnabled(false);
    try {
        Documento->CalcularDocLinhas(ACompleto);
        ActualizarMargemPercent();
        if (marca) l->gotoBookmark(marca);
    } catch (const std::exception& e) {
        kv::ReportError(kv::ui::ErrorText(e));
    }
    LinhasGridView->setUpdatesEnabled(true);
    // The totals are shown again even if the calculation failed, after the grid is allowed to
    // paint.
    ActualizarTotais();
}

void TDocBaseForm::PrepararMoradasEntidade() {
    // The entity's delivery addresses, read when the entity is chosen or shown.
    ibtEntidadesMoradas = kv::NewFIBDataSet(this, DataModule().WorkDatabase());
    ibtEntidadesMoradas->setSelectSql(InvoicingSql("DocFact.MoradasEntidade"));
    // The customers' and the suppliers' addresses share one query and differ in the table. The key
    // is set later, by AbrirMoradasEntidade.
    ibtEntidadesMoradas->setMacro(QStringLiteral("TN"), ModoClientes ? QStringLiteral("CLIENTES_MORADAS")
                                                                     : QStringLiteral("FORNECEDORES_MORADAS"));
}

void TDocBaseForm::DataAlterada() {
    // Putting the old date back is itself a change of DATA; the flag stops this method from
    // checking it again.
    if (m_revertendoData || !Tabelas) return;
    kv::FibDataSet* m = Tabelas->Master;
    if (!m->isEditing()) return;
    const QDate data = m->value(QStringLiteral("DATA")).toDate();
    QString erro;
    if (!ValidateDate(QDateTime(data, QTime()), erro)) {
        kv::ReportWarning(erro);
        // The box goes back to the date the document had when editing began.
        m_revertendoData = true;
        QDate antes = Documento->SavedDocData().date();
        // A document with no earlier date goes back to today.
        if (!antes.isValid()) antes = QDate::currentDate();
        m->setValue(QStringLiteral("DATA"), antes);
        MasterBinder->refresh();
        m_revertendoData = false;
        return;
    }
    // This holds for a document being inserted; a stored one keeps its year and number. Moving a
    // new document from 2024 to a date in 2025 sets ANO to 2025 first, so that the series and the
    // number are then taken with the new year in the header.
    if (m->state() == kv::DataSetState::Insert && m->value(QStringLiteral("ANO")).toInt() != data.year()) {
        // The number follows the counter of the document's year.
        m->setValue(QStringLiteral("ANO"), data.year());
        Documento->OpenTipoDoc_Series();
        Documento->SetNumerador();
        ActualizarCabecalho();
    }
}

namespace docbase_cabecalho_int {

// The locale is fixed, so amounts look the same whatever the system's settings: 12.5 gives
// "12,50".
QString Dinheiro(double v) {
    return QLocale(QLocale::Portuguese, QLocale::Portugal).toString(v, 'f', 2);
}

// The -1 is not read from the document: TextoDoEstado passes it for one being inserted. An unknown
// state gives an empty text.
QString EstadoDocumento(int estado) {
    switch (estado) {
    case -1:
        return QStringLiteral("NOVO");
    case 0:
        return QStringLiteral("ABERTO");
    case 1:
        return QStringLiteral("FECHADO");
    case 2:
        return QStringLiteral("ANULADO");
    case 3:
        return QStringLiteral("BLOQUEADO");
    default:
        return {};
    }
}

} // namespace docbase_cabecalho_int

using docbase_cabecalho_int::Dinheiro;
using docbase_cabecalho_int::EstadoDocumento;

// ---------------------------------------------------------------- header and totals

void TDocBaseForm::MostrarNomes() {
    kv::FibDataSet* m = Tabelas->Master;
    // A record being inserted may not count as a row yet, so editing is accepted as well as a
    // table that is not empty.
    const bool linha = m->active() && (!m->isEmpty() || m->isEditing());
    lblEntidadeNome->setText(linha ? m->value(QStringLiteral("NOME")).toString() : QString());
    const QVariant obra = linha ? m->value(QStringLiteral("OBRA_ID")) : QVariant();
    lblObraNome->setText(
        obra.isNull() || !Tabelas->Obras->active()
            ? QString()
            : Tabelas->Obras->lookup(QStringLiteral("ID"), obra, QStringLiteral("NOME")).toString());
}

// Repaints the header from the document and the master row, and ends with the totals. It writes no
// field, so it can follow any change of state.
void TDocBaseForm::ActualizarCabecalho() {
    if (!Tabelas || !Documento) return;
    kv::FibDataSet* m = Tabelas->Master;
    const bool linha = m->active() && (!m->isEmpty() || m->isEditing());
    lblNumero->setText(linha ? TextoDoNumero() : QString());
    lblSerie->setText(Documento->Serie());
    lblEstado->setText(TextoDoEstado());
    MostrarNomes();
    MasterBinder->refresh();
    ActualizarTotais();
}

QString TDocBaseForm::TextoDoNumero() const {
    return Tabelas->Master->value(QStringLiteral("NUMERO")).toString();
}

QString TDocBaseForm::TextoDoEstado() const {
    // Being in use comes before everything else, even before knowing whether there is a row to
    // show.
    if (m_emUso) return QStringLiteral("!!EM USO!!");
    kv::FibDataSet* m = Tabelas ? Tabelas->Master : nullptr;
    if (!m || !m->active() || (m->isEmpty() && !m->isEditing())) return {};
    return EstadoDocumento(EmInsercao() ? -1 : m->value(QStringLiteral("ESTADO")).toInt());
}

void TDocBaseForm::ActualizarTotais() {
    if (!Documento) return;
    // The margin goes with the totals: a stored document's too, read or shown again.
    ActualizarMargemPercent();
    kv::FibDataSet* m = Tabelas ? Tabelas->Master : nullptr;
    // Forms that show just the total end here, and the labels of the partial amounts are not
    // touched.
    if (m_soTotal) {
        // A stored document as it was stored, one being typed as the engine counts it.
        const double total = m && m->active() && !m->isEmpty() && !EmInsercao() && !Documento->IsModified()
                                 ? m->value(QStringLiteral("TOTAL")).toDouble()
                                 : Documento->TotaisDoc().TTotal;
        lblTotalDoc->setText(Dinheiro(total));
        lblTotal->setText(Dinheiro(total));
        return;
    }
    double iliquido, descontos, iva, total;
    // The stored amounts serve for a document neither new nor modified. As soon as it is modified
    // they are out of date, and the engine's running totals take over.
    if (m && m->active() && !m->isEmpty() && !EmInsercao() && !Documento->IsModified()) {
        // A stored document as it was stored.
        auto v = [m](const char* f) { return m->value(QString::fromLatin1(f)).toDouble(); };
        iliquido = v("T_ILIQUIDO");
        // Line discounts and final discounts are shown as one amount: 10 and 5 appear as 15,00.
        // The engine's branch adds the same two, so the label keeps its meaning when the source
        // changes.
        descontos = v("T_DESCONTO") + v("T_DESCONTO_FINAL");
        iva = v("T_IVA");
        total = v("TOTAL");
    } else {
        const TDocTotais& t = Documento->TotaisDoc();
        iliquido = t.TIliquido;
        descontos = t.TDesco + t.TDescoFinal;
        iva = t.TIva;
        total = t.TTotal;
    }
    lblIliquido->setText(Dinheiro(iliquido));
    lblDescontos->setText(Dinheiro(descontos));
    lblIva->setText(Dinheiro(iva));
    lblTotalDoc->setText(Dinheiro(total));
    lblTotal->setText(Dinheiro(total));
}
