#pragma once

// The resolvers of a code typed in a line: the articles whose equivalent code
// ("Pesquisa de Equivalências") or alternative code ("Pesquisa de Códigos Alternativos")
// it is. One match is taken at once, several are offered in a list, none is empty.

#include "core/forms/windows/ContentForm.h"
#include "platform/ui/GridView.h"

namespace kv {
class FibDataSet;
}
namespace kv::ui {
class TDBGrid;
}

class TSearchCodigosForm : public TContentForm {
    Q_OBJECT
public:
    // The article of the typed code; empty when none matches or the list is closed
    // without a choice. The query is closed afterwards.
    QString Execute(const QString& ACodigo);

    kv::FibDataSet* ibtCodigos;
    kv::ui::TDBGrid* Grid;
    QString fArtigo;

protected:
    // The list's query, its code parameter, the field holding the article, the caption
    // and the columns.
    TSearchCodigosForm(TMyDM& dm, QWidget* parent, const QString& sql, const QString& parametro,
                       const QString& campoArtigo, const QString& caption, const kv::ui::TGridView& view);

private:
    QString m_parametro, m_campoArtigo;
};

class TSearchEquivalenciasForm : public TSearchCodigosForm {
    Q_OBJECT
public:
    explicit TSearchEquivalenciasForm(TMyDM& dm, QWidget* parent = nullptr);
};

class TSearchAlternativosForm : public TSearchCodigosForm {
    Q_OBJECT
public:
    explicit TSearchAlternativosForm(TMyDM& dm, QWidget* parent = nullptr);
};

TSearchEquivalenciasForm* EnsureSearchEquivalenciasForm();
TSearchAlternativosForm* EnsureSearchAlternativosForm();
// The article whose equivalent / alternative code was typed; empty when none.
QString PesquisarEquivalencias(const QString& ACodigo);
QString PesquisarAlternativos(const QString& ACodigo);
