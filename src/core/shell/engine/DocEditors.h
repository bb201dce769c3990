#pragma once

#include <QHash>
#include <QString>
#include <functional>

// The key an editor shows a document by.
struct TDocKey {
    QString TipoDoc;
    QString Serie;
    int Numero = 0;
    int Ano = 0;
    QString Versao; // budgets only
};

// What an editor does with a document key (its ShowDoc).
using TShowDocFn = std::function<void(const TDocKey&)>;

// The document editors by category (TAB_TIPODOC.TIPO_DOC) and side (DESTINO: 0 customers,
// anything else suppliers). The editors' subsystems register themselves here; the
// record windows open documents through it without knowing the editors.
class TDocEditorRegistry {
public:
    enum Side { Customers = 0, Suppliers = 1, EitherSide = -1 };

    static TDocEditorRegistry& instance();
    // EitherSide registers the editor for both sides.
    void Register(int categoria, int side, TShowDocFn show);
    void Unregister(int categoria, int side);
    // Empty when no editor takes that category and side.
    TShowDocFn Find(int categoria, int destino) const;
    // Categories with a document editor (0 to 7, 9 and 11); 8 and 10 have none.
    static bool HasEditor(int categoria);

private:
    QHash<int, TShowDocFn> m_editors; // categoria * 2 + side
};
