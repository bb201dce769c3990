/*
 * Changes the margins of budget lines and the prices of cost rows directly in their memory tables.
 * Both entry points copy the range of the current line into an Alcance before percorrer walks a
 * table, because the walk over the lines moves the very cursor that the range is read from. Each
 * row visited is tested against range and filters, and aplicar gives its new figure. Cost rows are
 * tied to lines by number, Ref_linha against Linha.
 */
#include "budgets/engine/OrcAlteracoes.h"

#include "platform/data/MemTable.h"

#include <QSet>
#include <functional>

using namespace kv;

namespace {

// The part of a chapter code before its first ".", the whole code without one.
QString capituloMestre(const QString& capitulo) {
    // "2.1.3" gives "2" and "12" stays "12". Whole codes are compared later, so chapter 1 does not
    // take in chapter 10.
    const qsizetype ponto = capitulo.indexOf(QLatin1Char('.'));
    return ponto < 0 ? capitulo : capitulo.left(ponto);
}

QString texto(DataSet& ds, const char* campo) {
    const Field* f = ds.findField(QString::fromLatin1(campo));
    return f ? f->value().toString() : QString();
}

// A field the table does not have reads as 0, as it reads as an empty text in the function above.
double numero(DataSet& ds, const char* campo) {
    const Field* f = ds.findField(QString::fromLatin1(campo));
    return f ? f->value().toDouble() : 0.0;
}

// With a current figure of 50 and a value of 10 the three operations give 10, 60 and 40. The
// result is neither rounded nor limited, so a subtraction can go below zero.
double aplicar(TOrcOperacao op, double actual, double valor) {
    switch (op) {
    case TOrcOperacao::Substituir:
        return valor;
    case TOrcOperacao::Adicionar:
        return actual + valor;
    case TOrcOperacao::Subtrair:
        return actual - valor;
    }
    return actual;
}

// Every row of the table in turn (or only the current one), the controls off, and the
// cursor back on the row it stood on.
void percorrer(MemTable& t, bool soActual, const std::function<void()>& accao) {
    ControlsDisabled off(t);
    if (soActual) {
        // A table without rows still has something to change when its first row is being typed,
        // hence the second test.
        if (!t.isEmpty() || t.isEditing()) accao();
        return;
    }
    t.checkBrowseMode();
    const Bookmark onde = t.bookmark();
    for (t.first(); !t.eof(); t.next()) accao();
    if (onde && t.bookmarkValid(onde)) t.gotoBookmark(onde);
}

// The range of the current line of `linhas`: the line numbers of its prefix and top
// chapter (Capitulo), or every line (empty set and `todas`).
struct Alcance {
    TOrcAplicacao aplicacao;
    QString prefixo, mestre;
    int linha = -1;
    // For a chapter both parts must match: from prefix A and top chapter 2, the line A 2.4 is in
    // range, while B 2.4 and A 20.1 are not.
    bool contem(DataSet& l) const {
        switch (aplicacao) {
        case TOrcAplicacao::Linha:
            return numero(l, "Linha") == linha;
        case TOrcAplicacao::Capitulo:
            return texto(l, "PREFIXO_CAPITULO") == prefixo && capituloMestre(texto(l, "CAPITULO")) == mestre;
        case TOrcAplicacao::Orcamento:
            return true;
        }
        return false;
    }
};

Alcance alcanceDe(MemTable& linhas, TOrcAplicacao aplicacao) {
    Alcance a{aplicacao, texto(linhas, "PREFIXO_CAPITULO"), capituloMestre(texto(linhas, "CAPITULO"))};
    a.linha = static_cast<int>(numero(linhas, "Linha"));
    return a;
}

} // namespace

int AlterarMargens(MemTable& linhas, const TOrcMargensOpcoes& o) {
    if (!linhas.active() || (!o.KBase && !o.KExtra)) return 0;
    const Alcance alcance = alcanceDe(linhas, o.Aplicacao);
    int alteradas = 0;
    percorrer(linhas, o.Aplicacao == TOrcAplicacao::Linha, [&] {
        if (!alcance.contem(linhas)) return;
        const bool zeros = o.Condicao == TOrcCondicao::SoZeros;
        // Each margin is tested on its own: with both ticked under SoZeros, a line with K_Base 0
        // and K_Extra 5 changes only K_Base.
        const bool a = o.KBase && (!zeros || numero(linhas, "K_Base") == 0);
        const bool b = o.KExtra && (!zeros || numero(linhas, "K_Extra") == 0);
        if (!a && !b) return;
        // With the Linha range the current line may already be in edit; that edit is then used and
        // posted together with the margins.
        if (!linhas.isEditing()) linhas.edit();
        if (a)
            linhas.setValue(QStringLiteral("K_Base"),
                            aplicar(o.Operacao, numero(linhas, "K_Base"), o.ValorKBase));
        if (b)
            linhas.setValue(QStringLiteral("K_Extra"),
                            aplicar(o.Operacao, numero(linhas, "K_Extra"), o.ValorKExtra));
        linhas.post();
        ++alteradas;
    });
    return alteradas;
}

QString ValidarAlteracaoValores(const TOrcValoresOpcoes& o) {
    if (!o.PorPercentagem && o.Artigo.trimmed().isEmpty())
        return QStringLiteral("É necessário indicar o código de um artigo para alterar por valor!");
    // A replacement would store the percentage's share as the price: 10 % of 50 would turn 50 into
    // 5.
    if (o.PorPercentagem && o.Operacao == TOrcOperacao::Substituir)
        return QStringLiteral("Para percentagens o tipo de cálculo não pode ser Substituir!");
    return {};
}

int AlterarValoresCustos(MemTable& linhas, MemTable& custos, const TOrcValoresOpcoes& o) {
    if (!custos.active() || !ValidarAlteracaoValores(o).isEmpty()) return 0;
    // The budget lines in range, by number.
    QSet<int> emAlcance;
    // The whole budget needs no set of line numbers, so rows are taken whatever their Ref_linha.
    // In the other ranges an inactive `linhas` leaves the set empty and no price changes.
    const bool todas = o.Aplicacao == TOrcAplicacao::Orcamento;
    if (!todas && linhas.active()) {
        const Alcance alcance = alcanceDe(linhas, o.Aplicacao);
        if (o.Aplicacao == TOrcAplicacao::Linha) {
            emAlcance.insert(alcance.linha);
        } else {
            percorrer(linhas, false, [&] {
                if (alcance.contem(linhas)) emAlcance.insert(static_cast<int>(numero(linhas, "Linha")));
            });
        }
    }
    int alterados = 0;
    percorrer(custos, false, [&] {
        if (!todas && !emAlcance.contains(static_cast<int>(numero(custos, "Ref_linha")))) return;
        // The code must be equal to the last character, upper and lower case included.
        if (!o.Artigo.isEmpty() && texto(custos, "Codigo") != o.Artigo) return;
        if (o.TipoArtigo) {
            const Field* tipo = custos.findField(QStringLiteral("TIPO_CODIGO"));
            if (!tipo || tipo->isNull() || tipo->value().toInt() != *o.TipoArtigo) return;
        }
        const double preco = numero(custos, "Preco");
        if (o.Condicao == TOrcCondicao::SoZeros && preco != 0) return;
        // By percentage the amount comes from the row's own price: 50 lowered by 10 % becomes 45.
        // By value the same amount goes to every row.
        const double novo = o.PorPercentagem ? aplicar(o.Operacao, preco, preco * o.Percentagem / 100)
                                             : aplicar(o.Operacao, preco, o.Valor);
        try {
            custos.edit();
            custos.setValue(QStringLiteral("Preco"), novo);
            custos.post();
            ++alterados;
        } catch (const std::exception&) {
            // That row keeps its price; the others still change.
            custos.cancel();
        }
    });
    return alterados;
}
