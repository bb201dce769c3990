// Composite articles on a document: a line of a composite or aggregate article heads
// one child line per component, priced by the component's rule, and the children
// follow the parent's quantity.
#include "core/session/engine/MainModule.h"
#include "documents/DocumentsSql.h"
#include "documents/engine/DocClass.h"
#include "documents/engine/DocFields.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/db/Db.h"

using namespace kv;
using namespace kv::docfields;

namespace {

double CompNum(DataSet* ds, const char* name) {
    return ValueOf(ds, QString::fromLatin1(name)).toDouble();
}

void CompSet(DataSet* ds, const char* name, const QVariant& v) {
    SetIf(ds, QString::fromLatin1(name), v);
}

// The article's price column of a component's price rule (TIPO_PRECO): -2 purchase,
// -1 cost, 1 to 5 sale prices; empty for a rule without an article price (-3 takes the
// component row's own price, 0 and unknown codes none).
QString ColunaPrecoComponente(int tipoPreco) {
    if (tipoPreco == -2) return QStringLiteral("PRECO_COMPRA");
    if (tipoPreco == -1) return QStringLiteral("PRECO_CUSTO");
    if (tipoPreco >= 1 && tipoPreco <= 5) return QStringLiteral("PRECO_VENDA%1").arg(tipoPreco);
    return {};
}

} // namespace

QString TDocumento::SqlArtigosCompostos() {
    return DocumentsSql("DocClass_Compostos.SelectArtigosCompostos");
}

bool TDocumento::HasArtigosCompostos(const QString& ACodigo) {
    auto* c = qobject_cast<FibDataSet*>(fTblArtigosCompostos.data());
    if (!c) return false;
    if (c->active() && c->param(QStringLiteral("CODIGO")).toString() == ACodigo) {
        c->refresh();
    } else {
        c->close();
        c->setParam(QStringLiteral("CODIGO"), ACodigo);
        c->open();
        if (!c->isEmpty()) {
            c->close();
            // The cost is the composite's own business: its own short unit of work, and
            // when it fails the expansion goes on with the cost stored before.
            try {
                db::runWithRetry(m_dm.WorkDatabase(), [&](db::Transaction& tr) {
                    db::StoredProc sp(tr, QStringLiteral("CALCULA_CUSTO_COMPOSTOS"));
                    sp.setParam(QStringLiteral("CODIGO_ARTIGO"), ACodigo);
                    sp.execute();
                });
            } catch (const std::exception&) {
            }
            c->open();
        }
    }
    c->first();
    return !c->isEmpty();
}

bool TDocumento::CheckComposto(const QString& ACodigo, int AParentLinha, TSetTipoComposto ATipo) {
    DataSet* a = fTblArtigos;
    MemTable* l = fTblMemDocLinhas;
    MemTable* temp = fTblMemDocTempLinhas;
    DataSet* comp = fTblArtigosCompostos;
    if (!IsOpen(a) || a->isEmpty() || !l || !temp || !comp) return false;
    if (ValueOf(a, QStringLiteral("CODIGO")).toString() != ACodigo) return false;

    BeginWorking();
    l->disableControls();
    struct Cleanup {
        TDocumento* doc;
        DataSet* linhas;
        DataSet* componentes;
        ~Cleanup() {
            doc->EndWorking();
            componentes->close();
            linhas->enableControls();
        }
    } cleanup{this, l, comp};

    if (!l->active()) l->open();
    if (!temp->active()) temp->open();
    if (!LocateArtigo(ACodigo, false) || !HasArtigosCompostos(ACodigo)) return false;
    const int tipo = ValueOf(a, QStringLiteral("TIPO_COMPOSTO")).toInt();
    if (tipo < tcSimples || tipo > tcAgregado || !(ATipo & TipoCompostoBit(static_cast<TTipoComposto>(tipo))))
        return false;

    if (l->isEditing()) l->post();
    if (temp->locate(QStringLiteral("LINHA"), AParentLinha)) {
        try {
            temp->edit();
            temp->setValue(QStringLiteral("TEM_LINHAS"), true);
            temp->post();
        } catch (const std::exception&) {
            temp->cancel();
        }
    }

    // Article prices are in the base currency, the lines in the document's.
    const double cambio = Cambio();
    bool result = false;
    for (comp->first(); !comp->eof(); comp->next()) {
        const int tipoPreco = ValueOf(comp, QStringLiteral("TIPO_PRECO")).toInt();
        const double qtd = CompNum(comp, "QTD");
        const QVariant factor = ValueOf(comp, QStringLiteral("QTD_FACTOR"));
        const QVariant un = ValueOf(comp, QStringLiteral("UNIDADE_ID"));
        const double precoProprio = CompNum(comp, "PRECO");
        const QString codigo = ValueOf(comp, QStringLiteral("CODIGO")).toString();
        const auto quantidades = [&] {
            CompSet(l, "Un", un);
            CompSet(l, "Qtd", qtd);
            CompSet(l, "QtdFactor", factor);
            CompSet(l, "QtdInicial", qtd);
        };

        l->append();
        InitTblMemDocLinhas();
        CompSet(l, "PARENT_LINHA", AParentLinha);
        CompSet(l, "Codigo", codigo);
        CompSet(l, "Descricao", ValueOf(comp, QStringLiteral("DESCRICAO")));
        CompSet(l, "INDEXAR_QTD", ValueOf(comp, QStringLiteral("INDEXAR")));
        quantidades();
        double preco = tipoPreco == -3 ? precoProprio : 0.0;
        if (LocateArtigo(codigo, false)) {
            CompSet(l, "TIPO_CODIGO", ValueOf(a, QStringLiteral("TIPO_ARTIGO")));
            UpDateLinha(-1);
            quantidades();
            const QString coluna = ColunaPrecoComponente(tipoPreco);
            if (!coluna.isEmpty()) {
                preco = ValueOf(a, coluna).toDouble() * factor.toDouble();
                if (tipoPreco == -2) {
                    CompSet(l, "Desconto_1", CompNum(a, "DESCONTO1"));
                    CompSet(l, "Desconto_2", CompNum(a, "DESCONTO2"));
                    CompSet(l, "Desconto_3", CompNum(a, "DESCONTO3"));
                }
            }
        }
        CompSet(l, "Preco", preco * cambio);
        CalcularDocLinhaChanges(l);
        l->post();
        result = true;
    }
    return result;
}

void TDocumento::UpDateChildLinhasQtd() {
    MemTable* l = fTblMemDocLinhas;
    MemTable* temp = fTblMemDocTempLinhas;
    if (!IsOpen(l) || !temp || !ValueOf(l, QStringLiteral("Tem_Linhas")).toBool()) return;
    const int parent = ValueOf(l, QStringLiteral("Linha")).toInt();
    const double qtd = CompNum(l, "Qtd");
    {
        BeginWorking();
        struct Cleanup {
            TDocumento* doc;
            DataSet* view;
            ~Cleanup() {
                view->setFiltered(false);
                view->clearFilter();
                doc->EndWorking();
            }
        } cleanup{this, temp};

        // The children, found through the second view.
        if (!temp->active()) temp->open();
        temp->setFilter(fieldsEqual(QStringLiteral("PARENT_LINHA"), parent));
        temp->setFiltered(true);
        QList<int> filhas;
        for (temp->first(); !temp->eof(); temp->next())
            filhas << ValueOf(temp, QStringLiteral("Linha")).toInt();
        if (filhas.isEmpty()) return;

        // Each child rescaled and worked out whole, as if typed: its quantity in base
        // units, totals, VAT, cost, profit and points follow the new quantity. The line
        // table comes back to the line it was on, its controls quiet meanwhile.
        l->checkBrowseMode();
        ControlsDisabled quietas(*l);
        const Bookmark at = l->bookmark();
        for (int linha : filhas) {
            if (!l->locate(QStringLiteral("Linha"), linha)) continue;
            try {
                l->edit();
                SetIf(l, QStringLiteral("Qtd"), CompNum(l, "QtdInicial") * qtd);
                CalcularDocLinhaChanges(l);
                CalcularDocLinhaPontos();
                l->post();
            } catch (const std::exception&) {
                l->cancel();
            }
        }
        if (at && l->bookmarkValid(at)) l->gotoBookmark(at);
    }
    // The document's totals follow, unless its type works them out only when saved.
    if (!TipoDocValue(QStringLiteral("DOC_ROS")).toBool()) CalcularDocLinhas(false);
}
