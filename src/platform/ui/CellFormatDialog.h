#pragma once

// "Formatar Células": the number format (category, decimals, thousands), the alignment,
// the font, the lines and the fill of the selected cells. It starts from the style of the
// selection's first cell and answers only what the user changed, so the cells keep the
// rest of their own styles. The spreadsheet tool and the spreadsheet import window show
// the same dialog; a grid that draws no lines leaves the "Limites" page out.

#include "platform/data/CellFormat.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace kv::ui {

class TCellFormatDialog : public QDialog {
    Q_OBJECT
public:
    struct Options {
        bool lines = true;      // the "Limites" page
        bool manyCells = false; // the lines between cells can be set
    };
    // `sample` is the first cell's value, shown under the format being chosen.
    TCellFormatDialog(const CellStyle& current, const SheetCell& sample, Options options,
                      QWidget* parent = nullptr);

    // What was changed; empty when nothing was.
    CellFormatChange Change() const;

    // The colours the two colour buttons give (tests set them without the colour dialog).
    void SetFontColor(const QColor& color);
    void SetFillColor(const QColor& color); // invalid: no fill

    QTabWidget* Paginas = nullptr;
    QComboBox* cbCategoria = nullptr;
    QSpinBox* edCasas = nullptr;
    QCheckBox* cbMilhares = nullptr;
    QLabel* lblExemplo = nullptr;
    QComboBox* cbHorizontal = nullptr;
    QFontComboBox* cbFonte = nullptr;
    QComboBox* cbTamanho = nullptr;
    QCheckBox *cbNegrito = nullptr, *cbItalico = nullptr, *cbSublinhado = nullptr, *cbRasurado = nullptr;
    QPushButton *btnCor = nullptr, *btnFundo = nullptr, *btnSemFundo = nullptr;
    // Left, top, right, bottom and between the cells: "(manter)", "Nenhum", "Fino", "Espesso", "Duplo".
    QComboBox* cbLinhas[5] = {};
    QPushButton *btnSemLimites = nullptr, *btnContorno = nullptr, *btnInterior = nullptr;

private:
    void showSample();
    void showColors();
    QString code() const;

    CellStyle m_start;
    SheetCell m_sample;
    QColor m_color, m_fill;
    bool m_number = false, m_align = false, m_font = false, m_size = false, m_colorSet = false,
         m_fillSet = false;
    bool m_bold = false, m_italic = false, m_underline = false, m_strike = false;
};

} // namespace kv::ui
