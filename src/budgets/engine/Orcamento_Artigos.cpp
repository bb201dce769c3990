// Budget lines and cost rows priced and filled from the article the article table stands on.
#include "budgets/engine/Orcamento.h"

#include "documents/engine/DocUtils.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"

using namespace kv;

namespace {

// A missing data set, a closed one and an absent column all read as an invalid QVariant, which the
// callers see as Null, 0, an empty string or false. None of them can tell an absent column from an
// empty one.
QVariant lido(DataSet* ds, const QString& campo) {
    Field* f = ds && ds->active() ? ds->findField(campo) : nullptr;
    return f ? f->value() : QVariant();
}

QVariant lido(DataSet* ds, const char* campo) {
    return lido(ds, QString::fromLatin1(campo));
}

double numero(DataSet* ds, const char* campo) {
    return lido(ds, campo).toDouble();
}

QString texto(DataSet* ds, const char* campo) {
    return lido(ds, campo).toString();
}

// A column the data set lacks is skipped in silence, so the same fill serves tables with different
// columns. The data set itself must not be null.
void escrever(DataSet* ds, const QString& campo, const QVariant& v) {
    if (Field* f = ds->findField(campo)) f->setValue(v);
}

void escrever(DataSet* ds, const char* campo, const QVariant& v) {
    escrever(ds, QString::fromLatin1(campo), v);
}

// Only tells that some article is there, not which one: the caller must have placed the article
// table first.
bool artigoAMao(DataSet* a) {
    return a && a->active() && !a->isEmpty();
}

} // namespace

void TOrcamento::SetPrecoLinha(int APreco) {
    SetPrecoLinha(TblMemDocLinhas(), APreco);
}

void TOrcamento::SetPrecoLinha(DataSet* ADataSet, int APreco) {
    // The qualified call matters: an unqualified SetPrecoLinha(APreco) would come back through the
    // override above and never end.
    if (!ADataSet || ADataSet == TblMemDocLinhas()) {
        TDocumento::SetPrecoLinha(APreco);
        return;
    }
    DataSet* a = TblArtigos();
    if (!ADataSet->isEditing() || !artigoAMao(a)) return;
    // A row typed by hand, with no article behind it, keeps its price.
    if (texto(ADataSet, "REF_ARTIGO").isEmpty() || texto(ADataSet, "CODIGO").isEmpty()) return;
    // A cost is what the company pays, whatever price column the budget sells by.
    const double compra = numero(a, "PRECO_COMPRA");
    // The discounts belong to the purchase price. At the cost price the row's discount columns are
    // left as they stand.
    if (compra != 0) {
        escrever(ADataSet, "Preco", compra);
        escrever(ADataSet, "Desconto_1", numero(a, "DESCONTO1"));
        escrever(ADataSet, "Desconto_2", numero(a, "DESCONTO2"));
        escrever(ADataSet, "Desconto_3", numero(a, "DESCONTO3"));
    } else {
        escrever(ADataSet, "Preco", numero(a, "PRECO_CUSTO"));
    }
    // Article prices are per stock unit, the row's per its chosen unit.
    const QString un = texto(ADataSet, "Un");
    // With a purchase price of 2.50, Un equal to Uni2 and QtdFactor 12, the row costs 30.00. The
    // price was rewritten from the article just above, so a second call gives 30.00 again and does
    // not multiply twice. A unit that is none of the article's three leaves the price per stock
    // unit.
    const double factor = numero(ADataSet, "QtdFactor");
    if (!un.isEmpty() &&
        (un == texto(ADataSet, "Uni1") || un == texto(ADataSet, "Uni2") || un == texto(ADataSet, "Uni3")) &&
        factor != 0 && factor != 1)
        escrever(ADataSet, "Preco", numero(ADataSet, "Preco") * factor);
}

// Gathers the values without writing them. Columns the row's table lacks drop out, and the indexes
// hold only for the data set they were found in.
std::vector<std::pair<int, QVariant>> TOrcamento::DadosDoArtigoCusto(DataSet* c, DataSet* a) {
    std::vector<std::pair<int, QVariant>> out;
    const auto dado = [&](const QString& campo, const QVariant& v) {
        if (const int i = c->fieldIndex(campo); i >= 0) out.emplace_back(i, v);
    };
    dado(QStringLiteral("PCUSTO"), numero(a, "PRECO_CUSTO"));
    dado(QStringLiteral("PCOMPRA"), numero(a, "PRECO_COMPRA"));
    for (int i = 1; i <= 5; ++i)
        dado(QStringLiteral("PVP%1").arg(i), lido(a, QStringLiteral("PRECO_VENDA%1").arg(i)).toDouble());
    for (int i = 1; i <= 3; ++i) {
        dado(QStringLiteral("Uni%1").arg(i), lido(a, QStringLiteral("UNIDADE%1").arg(i)).toString());
        dado(QStringLiteral("Uni%1Factor").arg(i), lido(a, QStringLiteral("UNIDADE%1_FACTOR").arg(i)).toDouble());
    }
    if (c->findField(QStringLiteral("TIPO_QTD"))) {
        // A Null quantity type counts as 1, while the numeric columns read here turn Null into 0.
        const QVariant tipo = lido(a, "TIPO_QTD");
        dado(QStringLiteral("TIPO_QTD"), tipo.isNull() ? 1 : tipo.toInt());
    }
    if (c->findField(QStringLiteral("EcoValor"))) {
        dado(QStringLiteral("EcoValor"), numero(a, "ECO_VALOR"));
        dado(QStringLiteral("EcoREEE"), numero(a, "ECO_REEE"));
        dado(QStringLiteral("DireitosAutor"), numero(a, "DIREITOS_AUTOR"));
    }
    return out;
}

void TOrcamento::SetExtraInfoCustos(DataSet* ADataSet) {
    DataSet* c = ADataSet ? ADataSet : TblMemCustosLinhas();
    DataSet* a = TblArtigos();
    if (!c || !c->isEditing() || !artigoAMao(a)) return;
    // The list is complete before the first write, so nothing a write sets off can mix values of
    // two articles into one row.
    for (const auto& [campo, v] : DadosDoArtigoCusto(c, a)) c->setValue(campo, v);
}

// Starts from QtdInicial each time, not from the current Qtd, so repeated changes do not pile up:
// with QtdInicial 2.5, a parent quantity of 4 gives 10 and a later 6 gives 15. Only rows directly
// under ALinha are touched.
void TOrcamento::UpdateParentQtdChange(MemTable* ADataSet, double AParentQtd, int ALinha) {
    if (!ADataSet || !ADataSet->active()) return;
    BeginWorking();
    ADataSet->disableControls();
    struct Fim {
        TOrcamento* d;
        MemTable* t;
        Bookmark onde;
        // The old row is found again while the controls are still off, so the views do not follow
        // the walk. The bookmark is checked first, as the row may be gone.
        ~Fim() {
            if (onde && t->bookmarkValid(onde)) t->gotoBookmark(onde);
            t->enableControls();
            d->EndWorking();
        }
    } fim{this, ADataSet, (ADataSet->checkBrowseMode(), ADataSet->bookmark())};
    const QString parent = QStringLiteral("PARENT_LINHA");
    for (ADataSet->first(); !ADataSet->eof(); ADataSet->next()) {
        const QVariant p = ADataSet->value(parent);
        // A Null parent would read as 0 and match an ALinha of 0, hence the separate test.
        if (p.isNull() || p.toInt() != ALinha) continue;
        // A row without a quantity of its own per unit of the parent (a line typed by
        // hand under a chapter) keeps what it has rather than dropping to 0.
        const QVariant inicial = ADataSet->value(QStringLiteral("QtdInicial"));
        if (inicial.isNull() || inicial.toDouble() == 0) continue;
        try {
            ADataSet->edit();
            ADataSet->setValue(QStringLiteral("Qtd"),
                               ADataSet->value(QStringLiteral("QtdInicial")).toDouble() * AParentQtd);
            ADataSet->post();
        } catch (const std::exception&) {
            // That row keeps its quantity; the others still follow their parent.
            ADataSet->cancel();
        }
    }
}

// The price column asked for is ignored: a cost row takes what the company pays. ATable must
// already be in edit, even when APos sends it to another row, and the row is left unposted for the
// caller.
bool TOrcamento::UpDateLinha(MemTable* ATable, int APos, int) {
    if (!ATable) return false;
    if (ATable == TblMemDocLinhas()) return TDocumento::UpDateLinha(APos);
    DataSet* a = TblArtigos();
    if (!ATable->isEditing() || !artigoAMao(a)) return false;
    if (APos >= 0 && APos != ATable->recNo()) {
        ATable->setRecNo(APos);
        ATable->edit();
    }
    MemTable* ivas = TblMemDocIvas();
    BeginWorking();
    if (ivas) ivas->disableControls();
    struct Fim {
        TOrcamento* d;
        MemTable* ivas;
        ~Fim() {
            if (ivas) ivas->enableControls();
            d->EndWorking();
        }
    } fim{this, ivas};

    // Only the code and the description change here; the rest of the row stays, still in edit.
    if (lido(a, "INACTIVO").toBool()) {
        escrever(ATable, "Codigo", QString());
        escrever(ATable, "Descricao", QStringLiteral("Artigo Inactivo!!"));
        return false;
    }
    const QString codigo = texto(a, "CODIGO");
    // Written only when it differs, so filling a row from the code just typed does not change that
    // field again.
    if (texto(ATable, "Codigo") != codigo) escrever(ATable, "Codigo", codigo);
    escrever(ATable, "REF_ARTIGO", codigo);
    escrever(ATable, "Descricao", texto(a, "NOME"));
    escrever(ATable, "OBS", lido(a, "DESCRICAO"));
    // Only a row at 0 takes the minimum: with a minimum of 5, a 0 becomes 5 and a 3 already there
    // stays 3.
    if (numero(ATable, "Qtd") == 0) {
        const double minima = numero(a, "FACTURAR_QTD_MINIMA");
        escrever(ATable, "Qtd", minima != 0 ? minima : 1.0);
    }
    // The entity type chooses the unit and the VAT code, sale or purchase; the price does not
    // depend on it.
    const bool cliente = TipoEntidade() == teCliente;
    QString un;
    if (a->findField(QStringLiteral("UNIDADE_VENDA_ID")) && a->findField(QStringLiteral("UNIDADE_COMPRA_ID")))
        un = texto(a, cliente ? "UNIDADE_VENDA_ID" : "UNIDADE_COMPRA_ID");
    if (un.isEmpty()) un = texto(a, "UNIDADE_ID");
    escrever(ATable, "Un", un);
    escrever(ATable, "Qtd_Linha", GetQtdGeral(ATable));
    escrever(ATable, "TIPO_CODIGO", lido(a, "TIPO_ARTIGO"));
    // The order counts: this puts Uni1 to Uni3 and their factors on the row, UpdateQtdFactor
    // follows, and SetPrecoLinha then compares Un with those units and multiplies by QtdFactor.
    // Priced earlier, the row would use the units and factor of whatever it held before.
    SetExtraInfoCustos(ATable);
    UpdateQtdFactor(ATable);
    SetPrecoLinha(ATable, 0);
    // Article prices are in the base currency.
    const double cambio = Cambio();
    if (cambio != 1) escrever(ATable, "Preco", numero(ATable, "Preco") * cambio);

    QVariant iva = lido(a, cliente ? "IVA_VENDA_ID" : "IVA_COMPRA_ID");
    escrever(ATable, "Iva", iva);
    if (ivas) {
        DataSet* vista = TblMemDocTempIvas() ? static_cast<DataSet*>(TblMemDocTempIvas()) : ivas;
        double taxa = 0;
        bool incluido = false;
        // Only whether the code is found matters here; the rate and the included flag are not
        // used. Without the document's VAT table the article's code stands unchecked and the
        // exemption below is skipped too.
        if (iva.isNull() || !FindTaxaIva(iva.toInt(), *vista, &taxa, &incluido)) {
            iva = CfgGeralValue(cliente ? QStringLiteral("IVA_VENDA_ID") : QStringLiteral("IVA_COMPRA_ID"));
            escrever(ATable, "Iva", iva);
        }
        if (IsEntidadeIsentaIva()) {
            // As on the lines: the VAT the price includes goes at the article's rate, then
            // the exempt code takes its place.
            escrever(ATable, "Preco", PrecoSemIva(iva.toInt(), vista, numero(ATable, "Preco")));
            escrever(ATable, "Iva", CfgGeralValue(QStringLiteral("IVA_ISENTO_ID")));
        }
    }
    // The article's measures are defaults: one non-zero input on the row keeps all three as they
    // are.
    if (!texto(a, "FORMULA_ID").isEmpty() && numero(ATable, "Qtd_A") == 0 && numero(ATable, "Qtd_B") == 0 &&
        numero(ATable, "Qtd_C") == 0) {
        escrever(ATable, "Qtd_A", numero(a, "QTD_A"));
        escrever(ATable, "Qtd_B", numero(a, "QTD_B"));
        escrever(ATable, "Qtd_C", numero(a, "QTD_C"));
    }
    return true;
}

// Each component becomes one posted row, filled first from the component and then, when its
// article is found, from the article. LocateArtigo moves the article table, which is not put back
// on the composite here, so a caller that still needs that article must find it again.
bool TOrcamento::CheckComposto(MemTable* ADataSet, const QString& ACodigo, int AOwnerLinha,
                               int AParentLinha) {
    DataSet* a = TblArtigos();
    DataSet* comp = TblArtigosCompostos();
    if (!ADataSet || !comp || !artigoAMao(a) || texto(a, "CODIGO") != ACodigo) return false;
    BeginWorking();
    const bool ligados = !ADataSet->controlsDisabled();
    ADataSet->disableControls();
    struct Fim {
        TOrcamento* d;
        MemTable* t;
        DataSet* comp;
        bool ligados;
        // A row still in edit here is one that a failed step left half filled, and it is dropped.
        // Rows posted before it stay.
        ~Fim() {
            if (t->isEditing()) t->cancel();
            comp->close();
            // Controls the caller had turned off stay off.
            t->enableControls();
            if (!ligados) t->disableControls();
            d->EndWorking();
        }
    } fim{this, ADataSet, comp, ligados};
    if (!ADataSet->active()) ADataSet->open();
    if (!HasArtigosCompostos(ACodigo)) return false;

    bool result = false;
    for (comp->first(); !comp->eof(); comp->next()) {
        const int tipoPreco = lido(comp, "TIPO_PRECO").toInt();
        const double precoProprio = numero(comp, "PRECO");
        const QString codigo = texto(comp, "CODIGO");
        // Used twice, before and after the article fill. QtdInicial keeps the quantity per unit of
        // the parent, which UpdateParentQtdChange multiplies later.
        const auto quantidades = [&] {
            escrever(ADataSet, "Un", lido(comp, "UNIDADE_ID"));
            escrever(ADataSet, "Qtd", numero(comp, "QTD"));
            escrever(ADataSet, "QtdFactor", numero(comp, "QTD_FACTOR"));
            escrever(ADataSet, "QtdInicial", numero(comp, "QTD"));
            escrever(ADataSet, "Qtd_Linha", 1.0);
            escrever(ADataSet, "Preco", 0.0);
        };
        ADataSet->append();
        InitTblMemDocCustos(ADataSet);
        escrever(ADataSet, "PARENT_LINHA", AParentLinha);
        escrever(ADataSet, "REF_LINHA", AOwnerLinha);
        escrever(ADataSet, "Codigo", codigo);
        escrever(ADataSet, "Descricao", lido(comp, "DESCRICAO"));
        escrever(ADataSet, "INDEXAR_QTD", lido(comp, "INDEXAR").toBool());
        quantidades();
        // Set before the article is looked up, so a component whose article is not found still has
        // its own price. Under the other rules such a row stays at 0.
        if (tipoPreco == -3) escrever(ADataSet, "Preco", precoProprio);
        if (LocateArtigo(codigo, false)) {
            escrever(ADataSet, "TIPO_CODIGO", lido(a, "TIPO_ARTIGO"));
            UpDateLinha(ADataSet, -1, 0);
            // UpDateLinha has just put the article's unit, factor and price on the row; the
            // component's own figures go back over them.
            quantidades();
            double preco = 0;
            if (tipoPreco == -3) {
                preco = precoProprio;
            } else {
                if (tipoPreco >= 1 && tipoPreco <= 5) {
                    preco = lido(a, QStringLiteral("PRECO_VENDA%1").arg(tipoPreco)).toDouble();
                } else if (tipoPreco == -2) {
                    preco = numero(a, "PRECO_COMPRA");
                    escrever(ADataSet, "Desconto_1", numero(a, "DESCONTO1"));
                    escrever(ADataSet, "Desconto_2", numero(a, "DESCONTO2"));
                    escrever(ADataSet, "Desconto_3", numero(a, "DESCONTO3"));
                } else if (tipoPreco == -1) {
                    preco = numero(a, "PRECO_CUSTO");
                }
                // This is the component's factor, restored above. A sale price of 8.00 with factor
                // 6 gives 48.00, while a component's own price is taken as it is. A rule outside
                // the known ones leaves 0.
                preco *= numero(ADataSet, "QtdFactor");
            }
            escrever(ADataSet, "Preco", preco);
        }
        // Runs last because it needs the final price, quantity and discounts, and before the post
        // so that its results are stored with the row.
        CalcularDocCustosChanges(ADataSet);
        ADataSet->post();
        result = true;
    }
    return result;
}
