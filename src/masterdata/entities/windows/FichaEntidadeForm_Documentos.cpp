/*
 * Builds the budget and order tabs of the customer or supplier window. Each method describes its
 * grids in local TGridView objects (key column, filter row, ordered columns with captions, widths
 * and totals), hands them to AddAnalysisPage and keeps the returned grid in a public member of the
 * form. Budgets go straight onto pcID, while orders get a nested tab widget, pcEncomendas, with
 * one page per level of detail. pcID has to exist before either method runs, because both attach
 * their pages to it.
 */
#include "masterdata/entities/windows/FichaEntidadeForm.h"

#include "platform/ui/DBGrid.h"
#include "platform/ui/GridView.h"

#include <QTabWidget>

// The entity's document pages over the order and budget tables: read-only, each read
// when first shown, a double-click opening the row's document.

namespace {
// Decodes the literal as UTF-8 and copies it into a new QString, so the result does not depend on
// the pointer afterwards.
QString TextoDocs(const char* s) {
    return QString::fromUtf8(s);
}
} // namespace

void TFichaEntidadeForm::AddPaginaOrcamentos() {
    using C = kv::ui::TGridViewColumn;
    using G = kv::ui::GridSummary;
    kv::ui::TGridView vOrc;
    vOrc.keyField = QStringLiteral("ID");
    vOrc.filterRow = true;
    // Designated initialisers have to follow the order in which TGridViewColumn declares its
    // members, so a new property cannot be placed freely inside an entry. Only the net, VAT and
    // total columns ask for a sum.
    vOrc.columns = {
        C{.field = TextoDocs("DATA"), .caption = TextoDocs("Data")},
        C{.field = TextoDocs("NOME_DO_DOCUMENTO"), .caption = TextoDocs("Documento"), .width = 160},
        C{.field = TextoDocs("SERIE"), .caption = QString::fromUtf8("Série")},
        C{.field = TextoDocs("NUMERO"), .caption = QString::fromUtf8("Número")},
        C{.field = TextoDocs("VERSAO"), .caption = QString::fromUtf8("Versão")},
        C{.field = TextoDocs("TITULO"), .caption = QString::fromUtf8("Título"), .width = 200},
        C{.field = TextoDocs("NOME_OBRA"), .caption = TextoDocs("Obra"), .width = 150},
        C{.field = TextoDocs("ADJUDICADO"), .caption = TextoDocs("Adjudicado?"), .checkBox = true},
        C{.field = TextoDocs("DATA_VALIDADE"), .caption = TextoDocs("Validade")},
        C{.field = TextoDocs("T_LIQUIDO"), .caption = QString::fromUtf8("Líquido"), .summary = G::Sum},
        C{.field = TextoDocs("T_IVA"), .caption = TextoDocs("IVA"), .summary = G::Sum},
        C{.field = TextoDocs("TOTAL"), .caption = TextoDocs("Total"), .summary = G::Sum},
        C{.field = TextoDocs("MOEDA_ID"), .caption = TextoDocs("Moeda")},
    };
    // OrcamentosGrid is null until this assignment, so code that can run without the page has to
    // test it first.
    OrcamentosGrid = AddAnalysisPage(QStringLiteral("Orcamentos"), QString::fromUtf8("Orçamentos"), vOrc, pcID);
}

void TFichaEntidadeForm::AddPaginaEncomendas() {
    using C = kv::ui::TGridViewColumn;
    using G = kv::ui::GridSummary;
    // "Encomendas": by document and by article; only the level shown is read.
    pcEncomendas = new QTabWidget;
    pcEncomendas->setObjectName(QStringLiteral("pcEncomendas"));
    pcEncomendas->setTabPosition(QTabWidget::South);
    // The tab widget was created without a parent; addTab hands it to pcID, which destroys it
    // along with its own pages.
    pcID->addTab(pcEncomendas, QStringLiteral("Encomendas"));
    kv::ui::TGridView vEncDoc;
    vEncDoc.keyField = QStringLiteral("ID");
    vEncDoc.filterRow = true;
    // The three quantities and the total are summed, but PER_SATISFEITA is not, since percentages
    // of separate orders do not add up: one order at 50 and another at 100 would give a
    // meaningless 150.
    vEncDoc.columns = {
        C{.field = TextoDocs("DATA"), .caption = TextoDocs("Data")},
        C{.field = TextoDocs("NOME_DO_DOCUMENTO"), .caption = TextoDocs("Documento"), .width = 160},
        C{.field = TextoDocs("SERIE"), .caption = QString::fromUtf8("Série")},
        C{.field = TextoDocs("NUMERO"), .caption = QString::fromUtf8("Número")},
        C{.field = TextoDocs("DATA_ENTREGA"), .caption = TextoDocs("Entrega")},
        C{.field = TextoDocs("NOME_OBRA"), .caption = TextoDocs("Obra"), .width = 150},
        C{.field = TextoDocs("NOME_ARMAZEM"), .caption = QString::fromUtf8("Armazém")},
        C{.field = TextoDocs("QTD_TOTAL"), .caption = TextoDocs("Qtd. Encomendada"), .width = 125, .summary = G::Sum},
        C{.field = TextoDocs("QTD_SATISFEITA"), .caption = TextoDocs("Qtd. Satisfeita"), .summary = G::Sum},
        C{.field = TextoDocs("QTD_PENDENTE"), .caption = TextoDocs("Qtd. Pendente"), .summary = G::Sum},
        C{.field = TextoDocs("PER_SATISFEITA"), .caption = TextoDocs("% Satisfeita")},
        C{.field = TextoDocs("TOTAL"), .caption = TextoDocs("Total"), .summary = G::Sum},
    };
    // The parent passed here is pcEncomendas rather than pcID, which puts the page one level down,
    // inside the orders tab.
    EncomendasDocGrid = AddAnalysisPage(QStringLiteral("EncomendasDocumento"),
                                        QStringLiteral("Encomendas por Documento"), vEncDoc, pcEncomendas);
    kv::ui::TGridView vEncStk;
    vEncStk.keyField = QStringLiteral("ID");
    vEncStk.filterRow = true;
    // The article level adds the article's code, description, unit and price to each row. QTD,
    // QTD_SATISFEITA, QTD_PENDENTE and TOTAL are summed; PRECO is only shown.
    vEncStk.columns = {
        C{.field = TextoDocs("DATA"), .caption = TextoDocs("Data")},
        C{.field = TextoDocs("NOME_DO_DOCUMENTO"), .caption = TextoDocs("Documento"), .width = 150},
        C{.field = TextoDocs("SERIE"), .caption = QString::fromUtf8("Série")},
        C{.field = TextoDocs("NUMERO"), .caption = QString::fromUtf8("Número")},
        C{.field = TextoDocs("CODIGO"), .caption = QString::fromUtf8("Artigo"), .width = 110},
        C{.field = TextoDocs("DESCRICAO"), .caption = QString::fromUtf8("Descrição"), .width = 200},
        C{.field = TextoDocs("QTD"), .caption = TextoDocs("Quantidade"), .summary = G::Sum},
        C{.field = TextoDocs("QTD_SATISFEITA"), .caption = TextoDocs("Satisfeita"), .summary = G::Sum},
        C{.field = TextoDocs("QTD_PENDENTE"), .caption = TextoDocs("Pendente"), .summary = G::Sum},
        C{.field = TextoDocs("UNIDADE"), .caption = TextoDocs("Un.")},
        C{.field = TextoDocs("PRECO"), .caption = QString::fromUtf8("Preço")},
        C{.field = TextoDocs("TOTAL"), .caption = TextoDocs("Total"), .summary = G::Sum},
        C{.field = TextoDocs("DATA_ENTREGA"), .caption = TextoDocs("Entrega")},
        C{.field = TextoDocs("NOME_ARMAZEM"), .caption = QString::fromUtf8("Armazém")},
    };
    // The page name differs from the one used for the document level, so the two grids under
    // pcEncomendas can be told apart by name.
    EncomendasArtigoGrid = AddAnalysisPage(QStringLiteral("EncomendasArtigo"),
                                           QStringLiteral("Encomendas por Artigo"), vEncStk, pcEncomendas);
}
