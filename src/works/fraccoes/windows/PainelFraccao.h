#pragma once

// The drop-down panels of a unit's mortgage, deed and provisional reception: each the
// flag of its column and the details that go with it, typed straight into the unit (the
// first change puts it in edit, under the right to change; it is saved with the unit).

#include <QFrame>

namespace kv {
class DataSet;
namespace ui {
class TDataBinder;
}
} // namespace kv

class TPainelFraccao : public QFrame {
    Q_OBJECT
public:
    // The column whose panel it is: "MUTUO", "ESCRITURA" or "RECEPCAO_PROVISORIA".
    TPainelFraccao(const QString& coluna, kv::DataSet& unidades, QWidget* parent = nullptr);

    // Whether a column has a panel.
    static bool TemPainel(const QString& coluna);
    // Shown under `ancora` (a rectangle in global coordinates), on the current unit.
    void Abrir(const QRect& ancora);
    // What was typed written into the unit; false when a value was refused.
    bool Escrever();
    kv::ui::TDataBinder* Binder() const { return m_binder; }

protected:
    void hideEvent(QHideEvent* e) override;

private:
    kv::ui::TDataBinder* m_binder;
};
