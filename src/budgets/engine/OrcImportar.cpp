/*
 * Turns spreadsheet rows into budget lines, giving each one a chapter code that no line of its
 * prefix has yet and the line number of its parent. One walk of the existing lines fills the
 * lookups; after that each new line is registered right after its post, so the next row finds its
 * code and parent in memory. Parents are only collected during the run and flagged together in one
 * walk. The lookups must mirror the table: a line posted but not registered could have its code
 * given out twice.
 */
#include "budgets/engine/OrcImportar.h"

#include "budgets/engine/OrcCapitulos.h"
#include "documents/engine/DocClass.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/data/RecordStore.h"
#include "platform/data/Spreadsheet.h"

#include <QLocale>

using kv::MemTable;

namespace orc_importar_int {

const QString kLinha = QStringLiteral("Linha");
const QString kCapitulo = QStringLiteral("CAPITULO");
const QString kPrefixo = QStringLiteral("PREFIXO_CAPITULO");

QString texto(const MemTable& l, const QString& campo) {
    return l.value(campo).toString();
}

} // namespace orc_importar_int

// Each pair ties the name used by a settings link to the memory field it fills. ImportarLinhas
// repeats the names for description, summary and price as literals, so a renamed target must
// change there too.
const QList<TAlvoImportacao>& TImportOrcLinhas::AlvosOrcamento() {
    static const QList<TAlvoImportacao> alvos = {
        {QStringLiteral("Prefixo do Capítulo"), QStringLiteral("Prefixo_Capitulo")},
        {QStringLiteral("Capítulo"), QStringLiteral("Capitulo")},
        {QStringLiteral("Capítulo do Cliente"), QStringLiteral("Capitulo_Cliente")},
        {QStringLiteral("Código"), QStringLiteral("Codigo")},
        {QStringLiteral("Descrição"), QStringLiteral("Descricao")},
        {QStringLiteral("Sumário"), QStringLiteral("Sumario")},
        {QStringLiteral("Quantidade"), QStringLiteral("Qtd")},
        {QStringLiteral("Unidade"), QStringLiteral("Un")},
        {QStringLiteral("Preço"), QStringLiteral("Preco")},
    };
    return alvos;
}

// With "002.03" as the last code, the top part "002" gives "003". A code for which
// GetMasterCapitulo returns nothing is incremented itself.
QString TImportOrcLinhas::CapituloSeguinte(const QString& ultimo) {
    if (ultimo.isEmpty()) return QStringLiteral("001");
    const QString topo = GetMasterCapitulo(ultimo);
    return IncrementLevel(topo.isEmpty() ? ultimo : topo);
}

QString TImportOrcLinhas::SubCapitulo(const QString& ultimo) {
    // Nothing to go below: the first chapter.
    return ultimo.isEmpty() ? QStringLiteral("001") : ultimo + QStringLiteral(".01");
}

bool TImportOrcLinhas::Antes(const Chave& a, const Chave& b) {
    if (const int c = kv::compareValues(a.prefixo, b.prefixo); c != 0) return c < 0;
    if (const int c = kv::compareValues(a.capitulo, b.capitulo); c != 0) return c < 0;
    return a.linha < b.linha;
}

// Must run before the first row: it drops what an earlier run of the same object left and
// registers the lines already there.
void TImportOrcLinhas::Preparar(MemTable& l) {
    m_ultimo = Chave();
    m_linhas.clear();
    m_pais.clear();
    m_ultimaImportada = -1;
    m_renumerados.clear();
    for (l.first(); !l.eof(); l.next()) Registar(l);
}

// The nearest renumbered ancestor wins, and its leading part is swapped for the new code. If "002"
// was taken and became "003", a later "002.01" turns into "003.01".
QString TImportOrcLinhas::CodigoLivre(const QString& prefixo, const QString& codigo) {
    // Under a chapter the run renumbered, the code follows its chapter.
    QString c = codigo;
    for (QString pai = GetParentCapitulo(codigo); !pai.isEmpty(); pai = GetParentCapitulo(pai)) {
        const auto it = m_renumerados.constFind(qMakePair(prefixo, pai));
        if (it != m_renumerados.constEnd()) {
            c = it.value() + codigo.mid(pai.size());
            break;
        }
    }
    // A code taken (a line typed before, or the sheet saying it twice) goes to the next one
    // free at its level: codes are never repeated.
    const QString dado = c;
    while (m_linhas.contains(qMakePair(prefixo, c))) c = IncrementLevel(c);
    // Only a move made by the loop above is recorded, under the sheet's own code. A code that
    // merely followed its chapter needs no entry, because its descendants reach the same ancestor.
    // A further repeat overwrites the entry, so later rows go below the latest line.
    if (c != dado) m_renumerados.insert(qMakePair(prefixo, codigo), c);
    return c;
}

// Reads the current line, so the cursor must stand on the one just read or posted.
void TImportOrcLinhas::Registar(MemTable& l) {
    const Chave k{l.value(orc_importar_int::kPrefixo), l.value(orc_importar_int::kCapitulo),
                  l.value(orc_importar_int::kLinha).toInt()};
    if (m_ultimo.linha < 0 || Antes(m_ultimo, k)) m_ultimo = k;
    const auto chave = qMakePair(k.prefixo.toString(), k.capitulo.toString());
    const auto it = m_linhas.constFind(chave);
    // When several lines share a code, the lowest line number is kept, and that is the one
    // children get as parent.
    if (it == m_linhas.constEnd() || it.value() > k.linha) m_linhas.insert(chave, k.linha);
}

// The line must already be in edit. Links have the form target=column: "Descrição=C" splits at
// index 9 into the target and column C. Several links to one target are added in settings order,
// each after CR LF unless the field is still empty.
bool TImportOrcLinhas::Acrescentar(const kv::Sheet& sheet, int row, MemTable& l, const QString& alvo,
                                   const QString& campo) {
    kv::Field* f = l.findField(campo);
    if (!f) return false;
    bool acrescentou = false;
    for (const QString& item : Settings.Items) {
        const int eq = item.indexOf(QLatin1Char('='));
        if (eq < 0 || item.left(eq).compare(alvo, Qt::CaseInsensitive) != 0) continue;
        const kv::SheetCell cell = sheet.cell(row, kv::ColumnIndex(item.mid(eq + 1)));
        const QString novo = kv::Sheet::CellText(cell, QLocale().decimalPoint().at(0));
        if (novo.isEmpty()) continue;
        const QString antes = f->value().toString();
        f->setValue(antes.isEmpty() ? novo : antes + QStringLiteral("\r\n") + novo);
        acrescentou = true;
    }
    return acrescentou;
}

// One walk serves however many lines were imported. It moves the cursor away, which is why
// ImportarLinhas locates the last imported line afterwards.
void TImportOrcLinhas::MarcarPais(MemTable& l) {
    if (m_pais.isEmpty()) return;
    for (l.first(); !l.eof(); l.next()) {
        if (!m_pais.contains(l.value(orc_importar_int::kLinha).toInt()) ||
            l.value(QStringLiteral("TEM_LINHAS")).toBool())
            continue;
        try {
            l.edit();
            l.setValue(QStringLiteral("TEM_LINHAS"), true);
            l.post();
        } catch (const std::exception& e) {
            // Only a failure that FalhaDaLinha accepts is passed over, with the edit cancelled so
            // that the walk can go on; any other exception goes out.
            if (!FalhaDaLinha(e)) throw;
            if (l.isEditing()) l.cancel();
        }
    }
}

bool TImportOrcLinhas::ImportarLinhas(const kv::Sheet& sheet, const QHash<int, int>& marks) {
    if (!Documento || !Documento->TblMemDocLinhas()) return false;
    const kv::DataSet* m = Documento->TblDocMaster();
    if (!m || !m->isEditing()) return false;
    if (Settings.Items.isEmpty()) {
        kv::ReportWarning(QStringLiteral("Não estão configuradas as Definições de Importação!"));
        return false;
    }
    MemTable& l = *Documento->TblMemDocLinhas();
    if (!l.active()) l.open();
    if (l.isEditing()) l.cancel();
    RecordCount = 0;
    ErrorCount = 0;
    Erros.clear();
    // Counted before the first append, so a sheet over the cap adds no line at all.
    if (LinhasAImportar(sheet, marks, AlvosOrcamento(), true, kLinhasMaximo) > kLinhasMaximo) {
        kv::ReportError(LinhasDemasiadas());
        return false;
    }
    const kv::ControlsDisabled semControlos(l);
    Preparar(l);
    const bool forcarPreco = !Settings.Column(QStringLiteral("Preço")).isEmpty();
    kv::Field* prefixo = l.findField(orc_importar_int::kPrefixo);
    // The prefix is cut to the field's size: with the 5 set by DefineMemOrcLinhas, "OBRA-NORTE"
    // becomes "OBRA-".
    const QString prefixoDefinido = prefixo && prefixo->size() > 0
                                        ? Settings.user1C.trimmed().left(prefixo->size())
                                        : Settings.user1C.trimmed();

    const bool feito = CorrerLinhas(
        sheet, marks, l,
        [&](int row, int marca) {
            if (marca == imSoDescricao || marca == imSoSumario) {
                // More text for the line this run added last; nothing before it.
                if (m_ultimaImportada < 0) return;
                // The cursor may have moved since that line was posted; if the line cannot be
                // found, the row's text is left out.
                if (l.value(orc_importar_int::kLinha).toInt() != m_ultimaImportada &&
                    !l.locate(orc_importar_int::kLinha, m_ultimaImportada))
                    return;
                l.edit();
                bool acrescentou = false;
                if (marca == imSoDescricao) {
                    acrescentou =
                        Acrescentar(sheet, row, l, QStringLiteral("Descrição"), QStringLiteral("Descricao"));
                } else {
                    acrescentou =
                        Acrescentar(sheet, row, l, QStringLiteral("Sumário"), QStringLiteral("Sumario"));
                    // When the summary links give no text, the description's text goes into the
                    // summary instead.
                    if (!acrescentou)
                        acrescentou = Acrescentar(sheet, row, l, QStringLiteral("Descrição"),
                                                  QStringLiteral("Sumario"));
                }
                acrescentou ? l.post() : l.cancel();
                return;
            }

            // The last line is the highest in code order, not the one imported before. After
            // "002.03" a chapter gets "003", a chapter below "002.03.01" and an unmarked row
            // "002.04".
            const bool haLinhas = m_ultimo.linha >= 0;
            QString codigo;
            if (marca == imCapitulo)
                codigo = CapituloSeguinte(haLinhas ? m_ultimo.capitulo.toString() : QString());
            else if (marca == imSubCapitulo)
                codigo = SubCapitulo(haLinhas ? m_ultimo.capitulo.toString() : QString());
            else
                codigo = haLinhas ? IncrementLevel(m_ultimo.capitulo.toString()) : QStringLiteral("001");
            l.append();
            // This resets ForcarPV and other fields, so it must come before the values below. The
            // proposed code goes in before the cells, so that a chapter cell can replace it.
            Documento->InitTblMemDocLinhas();
            l.setValue(orc_importar_int::kCapitulo, codigo);
            if (forcarPreco) l.setValue(QStringLiteral("ForcarPV"), true);
            if (EscreverCelulas(sheet, row, l, AlvosOrcamento()) == 0 && Settings.ignoraLinhasVazias) {
                // The line was not registered yet, so its code stays free for the next row.
                l.cancel();
                return;
            }
            // The prefix has a field of its own: in front of the code, the editor's
            // padding of top codes would later cut it away. Without one, the editor's.
            if (prefixo && orc_importar_int::texto(l, orc_importar_int::kPrefixo).trimmed().isEmpty())
                prefixo->setValue(prefixoDefinido.isEmpty() ? QStringLiteral("A") : prefixoDefinido);
            // The sheet's code in the editor's form, free within its tree.
            const QString codigoDado =
                CodigoLivre(orc_importar_int::texto(l, orc_importar_int::kPrefixo),
                            CapituloNaForma(orc_importar_int::texto(l, orc_importar_int::kCapitulo)));
            if (codigoDado != orc_importar_int::texto(l, orc_importar_int::kCapitulo))
                l.setValue(orc_importar_int::kCapitulo, codigoDado);
            const QString pai = GetParentCapitulo(orc_importar_int::texto(l, orc_importar_int::kCapitulo));
            // A code may name a parent that is not there: "001.05" without a line "001" gets
            // PARENT_CAPITULO "001" and PARENT_LINHA -1.
            const int linhaPai =
                pai.isEmpty()
                    ? -1
                    : m_linhas.value(qMakePair(orc_importar_int::texto(l, orc_importar_int::kPrefixo), pai),
                                     -1);
            l.setValue(QStringLiteral("PARENT_CAPITULO"), pai);
            l.setValue(QStringLiteral("PARENT_LINHA"), linhaPai);
            const int linha = l.value(orc_importar_int::kLinha).toInt();
            ResolverMantendoQtd(l);
            l.post();
            // Registar reads the current line, and the post may leave the cursor on another.
            if (l.value(orc_importar_int::kLinha).toInt() != linha) l.locate(orc_importar_int::kLinha, linha);
            Registar(l);
            m_ultimaImportada = linha;
            if (linhaPai >= 0) m_pais.insert(linhaPai);
            ++RecordCount;
        },
        [&] { MarcarPais(l); });
    if (feito && m_ultimaImportada >= 0) l.locate(orc_importar_int::kLinha, m_ultimaImportada);
    return feito;
}
