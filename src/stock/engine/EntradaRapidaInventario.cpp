#include "stock/engine/EntradaRapidaInventario.h"

#include "documents/engine/DocClass.h"
#include "invoicing/engine/CamposLinha.h"
#include "invoicing/engine/EntradaLinhas.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"

using kv::MemTable;
using namespace kv::camposlinha;

TEntradaRapidaInventario::TEntradaRapidaInventario(TDocumento& documento, TEntradaLinhas& entrada)
    : m_doc(documento), m_entrada(entrada) {}

int TEntradaRapidaInventario::LinhaDoCodigo(const QString& codigo) {
    MemTable* l = m_doc.TblMemDocLinhas();
    if (!l || !l->active() || codigo.isEmpty()) return -1;
    // The index on code and line answers with the lowest line of the code.
    const QVariant linha = l->lookup(QStringLiteral("Codigo"), codigo, QStringLiteral("Linha"));
    return linha.isNull() ? -1 : linha.toInt();
}

bool TEntradaRapidaInventario::Entrar(const QString& entrado) {
    MemTable* l = m_doc.TblMemDocLinhas();
    kv::DataSet* m = m_doc.TblDocMaster();
    const QString texto = entrado.trimmed().toUpper();
    if (texto.isEmpty() || !l || !l->active() || !m || !m->isEditing() || m_doc.IsWorking()) return false;
    if (!GravarPendente()) return false;
    if (ActualizacaoVista) ActualizacaoVista(true);
    struct Fim {
        const std::function<void(bool)>& f;
        ~Fim() {
            if (f) f(false);
        }
    } fim{ActualizacaoVista};
    Contagem c = Contar(texto);
    for (const QString& codigo : c == Contagem::SemLinha ? Resolver(texto) : QStringList())
        if (codigo != texto && (c = Contar(codigo)) != Contagem::SemLinha) break;
    if (c != Contagem::SemLinha) return c == Contagem::Contada;
    return NovaLinha(texto);
}

bool TEntradaRapidaInventario::GravarPendente() {
    MemTable* l = m_doc.TblMemDocLinhas();
    if (!l->isEditing()) return true;
    // A new line still waiting for its article, or an edit that changed nothing, goes.
    if (!l->modified() || (l->state() == kv::DataSetState::Insert && Txt(l, "Codigo").isEmpty())) {
        l->cancel();
        return true;
    }
    // What was typed is kept: posted when its checks let it, else left in edit.
    try {
        l->post();
        return true;
    } catch (const kv::Abort&) {
        return false;
    } catch (const std::exception& e) {
        kv::ReportError(QString::fromUtf8(e.what()));
        return false;
    }
}

TEntradaRapidaInventario::Contagem TEntradaRapidaInventario::Contar(const QString& codigo) {
    MemTable* l = m_doc.TblMemDocLinhas();
    if (LinhaDoCodigo(codigo) < 0 || !l->locate(QStringLiteral("Codigo"), codigo)) return Contagem::SemLinha;
    try {
        l->edit();
        l->setValue(QStringLiteral("Qtd"), Num(l, "Qtd") + 1);
        m_doc.CalcularDocLinhaChanges(l);
        l->post();
        return Contagem::Contada;
    } catch (const kv::Abort&) {
    } catch (const std::exception& e) {
        kv::ReportError(QString::fromUtf8(e.what()));
    }
    if (l->isEditing()) l->cancel();
    // The line is there: the scan stops at it rather than making another.
    return Contagem::Recusada;
}

QStringList TEntradaRapidaInventario::Resolver(const QString& texto) {
    const auto feito = m_resolvidos.constFind(texto);
    if (feito != m_resolvidos.constEnd()) return *feito;
    QStringList codigos;
    kv::DataSet* ref = m_doc.TblArtigosGrelhas();
    if (ref && m_doc.LocateArtigoGrelhas(texto)) {
        const QString referencia = Txt(ref, "REFERENCIA");
        if (m_doc.LocateArtigo(Txt(ref, "CODIGO"), false) && !referencia.isEmpty()) codigos << referencia;
    }
    if (m_doc.LocateArtigo(texto, false)) {
        const QString artigo = Txt(m_doc.TblArtigos(), "CODIGO");
        if (!artigo.isEmpty() && !codigos.contains(artigo)) codigos << artigo;
    }
    // Only what resolved is kept: an unknown code may be an article made in the search.
    if (!codigos.isEmpty()) m_resolvidos.insert(texto, codigos);
    return codigos;
}

bool TEntradaRapidaInventario::NovaLinha(const QString& texto) {
    MemTable* l = m_doc.TblMemDocLinhas();
    try {
        l->append();
        if (!m_entrada.ProdutoChanged(texto, true)) {
            if (l->isEditing()) l->cancel();
            return false;
        }
        if (l->isEditing()) l->post();
        return true;
    } catch (const kv::Abort&) {
    } catch (const std::exception& e) {
        kv::ReportError(QString::fromUtf8(e.what()));
    }
    // A line the scan made and could not keep is not left behind.
    if (l->isEditing()) l->cancel();
    return false;
}
