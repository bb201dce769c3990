#pragma once

// The spreadsheet a record or a document keeps in its blob column FOLHA_CALCULO, as the
// windows that show it see it. The spreadsheet tool, a later subsystem, installs the
// maker (SetEmbeddedSheetMaker) when the program starts; until then no window has one.

#include <QPointer>
#include <QWidget>
#include <functional>

namespace kv {
class Field;
}

// What a host asks of its embedded sheet.
class TEmbeddedSheet {
public:
    virtual ~TEmbeddedSheet() = default;
    // The field's workbook on screen; an empty or null blob is a new workbook ("Folha1").
    // False, and nothing loaded, when the field is absent or its data set closed. A blob
    // that holds no workbook throws std::runtime_error "Formato de dados inválido" and
    // the sheet keeps what it showed.
    virtual bool LoadFromDataSet(kv::Field* field) = 0;
    // The workbook into the field, only when it changed since it was loaded or saved;
    // a data set that is browsing is put in edit and posted here. False when nothing
    // was written. Errors of the data set go to the caller.
    virtual bool SaveToDataSet(kv::Field* field) = 0;
    // A change made in the sheet since it was last loaded or saved.
    virtual bool ChangedSinceLoaded() const = 0;
    // Only to be looked at (the record shown cannot be saved): the sheet takes no typing
    // and refuses its changes. A sheet that cannot refuse them ignores this.
    virtual void SetReadOnly(bool readOnly) { (void)readOnly; }
};

// Makes the embedded window with no owner; when `page` is given it fills the page, its
// own header band hidden. Null when it cannot be made.
using TEmbeddedSheetMaker = std::function<QWidget*(QWidget* page)>;
void SetEmbeddedSheetMaker(TEmbeddedSheetMaker maker);
bool HasEmbeddedSheetMaker();

// Makes the window into `form` when it holds none (nothing changes when it does);
// answers whether `form` holds one afterwards.
bool CreateEmbeddedFolhaCalculoForm(QPointer<QWidget>& form, QWidget* page);
// The operations of a window `form` holds; null for none.
TEmbeddedSheet* EmbeddedSheetOf(QWidget* form);
