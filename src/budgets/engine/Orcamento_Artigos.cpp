// Budget lines and cost rows priced and filled from the article the article table stands on.
#include "budgets/engine/Orcamento.h"

#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"

using namespace kv;

namespace {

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

void escrever(DataSet* ds, const QString& campo, const QVariant& v) {
    if (Field* f = ds->findField(campo)) f->setValue(v);
}

void escrever(DataSet* ds, const char* campo, const QVariant& v) {
    escrever(ds, QString::fromLatin1(campo), v);
}

bool artigoAMao(DataSet* a) {
    return a && a->active() && !a->isEmpty();
}

} // namespace

void TOrcamento::SetPrecoLinha(int APreco) {
    SetPrecoLinha(TblMemDocLinhas(), APreco);
}

void TOrcamento::SetPrecoLinha(DataSet* ADataSet, int APreco) {
    if (!ADataSet || ADataSet == TblMemDocLinhas()) {
        TDocumento::SetPrecoLinha(APreco);
        return;
    }
    DataSet* a = TblArtigos();
    if (!ADataSet->isEditing() || !artigoAMao(a)) return;
    if (texto(ADataSet, "REF_ARTIGO").isEmpty() || texto(ADataSet, "CODIGO").isEmpty()) return;
    // A cost is what the company pays, whatever price column the budget sells by.
    const double compra = numero(a, "PRECO_COMPRA");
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
    const double factor = numero(ADataSet, "QtdFactor");
    if (!un.isEmpty() &&
        (un == texto(ADataSet, "Uni1") || un == texto(ADataSet, "Uni2") || un == texto(ADataSet, "Uni3")) &&
        factor != 0 && factor != 1)
        escrever(ADataSet, "Preco", numero(ADataSet, "Preco") * factor);
}

void TOrcamento::SetExtraInfoCustos(DataSet* ADataSet) {
    DataSet* c = ADataSet ? ADataSet : TblMemCustosLinhas();
    DataSet* a = TblArtigos();
    if (!c || !c->isEditing() || !artigoAMao(a)) return;
    escrever(c, "PCUSTO", numero(a, "PRECO_CUSTO"));
    escrever(c, "PCOMPRA", numero(a, "PRECO_COMPRA"));
    for (int i = 1; i <= 5; ++i)
        escrever(c, QStringLiteral("PVP%1").arg(i), lido(a, QStringLiteral("PRECO_VENDA%1").arg(i)).toDouble());
    for (int i = 1; i <= 3; ++i) {
        escrever(c, QStringLiteral("Uni%1").arg(i), lido(a, QStringLiteral("UNIDADE%1").arg(i)).toString());
        escrever(c, QStringLiteral("Uni%1Factor").arg(i),
              lido(a, QStringLiteral("UNIDADE%1_FACTOR").arg(i)).toDouble());
    }
    if (c->findField(QStringLiteral("TIPO_QTD"))) {
        const QVariant tipo = lido(a, "TIPO_QTD");
        escrever(c, "TIPO_QTD", tipo.isNull() ? 1 : tipo.toInt());
    }
    if (c->findField(QStringLiteral("EcoValor"))) {
        escrever(c, "EcoValor", numero(a, "ECO_VALOR"));
        escrever(c, "EcoREEE", numero(a, "ECO_REEE"));
        escrever(c, "DireitosAutor", numero(a, "DIREITOS_AUTOR"));
    }
}

void TOrcamento::UpdateParentQtdChange(MemTable* ADataSet, double AParentQtd, int ALinha) {
    if (!ADataSet || !ADataSet->active()) return;
    BeginWorking();
    ADataSet->disableControls();
    struct Fim {
        TOrcamento* d;
        MemTable* t;
        Bookmark onde;
        ~Fim() {
            if (onde && t->bookmarkValid(onde)) t->gotoBookmark(onde);
            t->enableControls();
            d->EndWorking();
        }
    } fim{this, ADataSet, (ADataSet->checkBrowseMode(), ADataSet->bookmark())};
    const QString parent = QStringLiteral("PARENT_LINHA");
    for (ADataSet->first(); !ADataSet->eof(); ADataSet->next()) {
        const QVariant p = ADataSet->value(parent);
        if (p.isNull() || p.toInt() != ALinha) continue;
        try {
            ADataSet->edit();
            ADataSet->setValue(QStringLiteral("Qtd"), ADataSet->value(QStringLiteral("QtdInicial")).toDouble() * AParentQtd);
            ADataSet->post();
        } catch (const std::exception&) {
            // That row keeps its quantity; the others still follow their parent.
            ADataSet->cancel();
        }
    }
}
