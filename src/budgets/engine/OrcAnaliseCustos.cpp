/*
 * Describes the pivot fields of the cost analysis and fills the pivot engine with cost rows.
 * CamposAnaliseCustos builds the field list, where a mask of area bits says where a field may be
 * placed. LerAnaliseCustos takes the fields from the engine itself, so these must be set before it
 * runs; it matches them to table columns, hands over the rows and pivots once at the end.
 */
#include "budgets/engine/OrcAnaliseCustos.h"

#include "platform/data/MemTable.h"

using kv::pivot::TArea;
using kv::pivot::TCampo;

namespace orc_analise_int {

// One bit per area, so that the areas a field may stand in fit in a single number.
constexpr unsigned bit(TArea a) {
    return 1u << unsigned(a);
}
constexpr unsigned kDimensao = bit(TArea::Linha) | bit(TArea::Coluna) | bit(TArea::Filtro);
// Measures can be summed or filtered but not used as row or column headings; kDimensao is the
// opposite, with no place in the data area.
constexpr unsigned kMedida = bit(TArea::Dados) | bit(TArea::Filtro);

// A mask of 0, as Capitulo and Preco have below, permits no area at all. Only measures get the
// number format with two decimals.
TCampo campo(const char* nome, const char* legenda, TArea area, int ordem, unsigned areas, bool medida) {
    TCampo c;
    c.nome = QString::fromLatin1(nome);
    c.legenda = QString::fromUtf8(legenda);
    c.area = area;
    c.ordem = ordem;
    c.areasPermitidas = areas;
    c.medida = medida;
    if (medida) c.formato = QStringLiteral("#,##0.00");
    return c;
}

} // namespace orc_analise_int

using namespace orc_analise_int;

QVector<TCampo> CamposAnaliseCustos() {
    QVector<TCampo> c{
        campo("TIPO_CODIGO", "Tipo de Artigo", TArea::Coluna, 0, kDimensao, false),
        campo("DESCRICAO", "Descrição", TArea::Linha, 0, kDimensao, false),
        campo("QtdTotal", "Qtd. Un.", TArea::Dados, 0, kMedida, true),
        campo("Total", "Total Un.", TArea::Dados, 1, kMedida, true),
        campo("CODIGO", "Código", TArea::Nenhuma, 0, kDimensao, false),
        campo("Un", "Unidade", TArea::Nenhuma, 0, kDimensao, false),
        campo("QtdFactor", "Factor Qtd.", TArea::Nenhuma, 0, kDimensao, false),
        campo("INDEXAR_QTD", "Indexar Qtd.?", TArea::Nenhuma, 0, kDimensao, false),
        campo("T_QTD_TOTAL", "Qtd. Total", TArea::Nenhuma, 0, kMedida, true),
        campo("Capitulo", "Capítulo", TArea::Nenhuma, 0, 0, false),
        campo("Preco", "Preço Un.", TArea::Nenhuma, 0, 0, true),
        campo("Preco_Base", "Preço Un. Base", TArea::Nenhuma, 0, 0, true),
        campo("Total_Base", "Total Un. Base", TArea::Nenhuma, 0, 0, true),
        campo("T_TOTAL", "Total Geral", TArea::Nenhuma, 0, 0, true),
        campo("T_TOTAL_BASE", "Total Geral Base", TArea::Nenhuma, 0, 0, true),
        campo("Qtd_Linha", "Qtd. da Linha", TArea::Nenhuma, 0, 0, true),
    };
    // In the data but not offered.
    for (const char* n : {"QTD_A", "QTD_B", "QTD_C", "QTD_ABC"}) {
        TCampo m = campo(n, n, TArea::Nenhuma, 0, kMedida, true);
        m.visivel = false;
        c << m;
    }
    return c;
}

QString TextoTipoCusto(const QVariant& tipo) {
    static const char* const kNomes[] = {"Materiais", "Mão de Obra", "Equipamentos", "Sub-Empreitadas",
                                         "Outros"};
    // A null kind gives an empty text, 3 gives "Sub-Empreitadas", 7 gives "7", and a value that is
    // no number comes back as its own text.
    if (tipo.isNull() || !tipo.isValid()) return {};
    bool ok = false;
    const int n = tipo.toInt(&ok);
    if (!ok) return tipo.toString();
    return n >= 0 && n < 5 ? QString::fromUtf8(kNomes[n]) : QString::number(n);
}

int LerAnaliseCustos(kv::pivot::TPivotEngine& motor, kv::MemTable& custos) {
    // Done before the test on the table, so a closed table leaves the engine empty instead of
    // showing the previous budget.
    motor.Esquecer();
    if (!custos.active()) return 0;
    // A cursor of its own: every line's rows, whatever the editor's table shows.
    kv::MemTable todas;
    // When `custos` is itself a view of another table, the new cursor attaches to that table, so
    // the view's filter does not hide rows here.
    todas.attachTo(custos.attachedTo() ? custos.attachedTo() : &custos);
    todas.open();
    const QVector<TCampo>& campos = motor.Campos();
    QVector<int> colunas(campos.size(), -1);
    int tipo = -1;
    for (int i = 0; i < campos.size(); ++i) {
        // A field without a column gets -1 and is passed as an empty value, which keeps every
        // value at the position of its field.
        colunas[i] = todas.fieldIndex(campos[i].Origem());
        if (campos[i].Origem().compare(QLatin1String("TIPO_CODIGO"), Qt::CaseInsensitive) == 0) tipo = i;
    }
    QVector<QVariant> linha(campos.size());
    // Rows are read by index, so no cursor has to move.
    const int n = todas.recordCount();
    for (int r = 0; r < n; ++r) {
        for (int i = 0; i < campos.size(); ++i)
            linha[i] = colunas[i] >= 0 ? todas.rowValue(r, colunas[i]) : QVariant();
        // The kind by its caption; none stays empty.
        if (tipo >= 0)
            linha[tipo] = linha[tipo].isNull() ? QVariant() : QVariant(TextoTipoCusto(linha[tipo]));
        motor.Acrescentar(linha);
    }
    motor.Pivotar();
    return n;
}
