#pragma once

class QTextEdit;

namespace kv {
class Field;
}

// A record's rich text kept in a blob field and edited in a rich-text control.

// Writes the control's text into the field: RTF, or plain text when the control was last
// saved as plain text. Only when the field is given, the control's modified flag is set
// and the field's data set is open; a data set that was browsing is put in edit and
// posted again. The modified flag stays as it was. False when nothing was written.
bool SaveRichEditToField(QTextEdit* editor, kv::Field* field);

// Clears the control and reads the field into it (RTF, or plain text when it is not). False
// when the field is missing, its data set closed, or its content refused by the RTF
// reader (the reason is reported and the control stays empty). A null or empty blob
// leaves the control empty and answers true.
bool LoadRichEditFromField(QTextEdit* editor, kv::Field* field);
